// mervano-build: a door directory from a table, re-made with only what changed, kept away
// from files it did not make; tables it refuses; the sample directory is what it makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "base/cp437.h"
#include "support/e2e_door.h"
#include "support/terminal_view.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

const std::string Build = MERVANO_BUILD_PATH;
const std::string Check = MERVANO_CHECK_PATH;

const std::string Header = "name,category,address,phone,hours,description,line,line\n";
const std::string Acme =
    "Acme Widgets,Shops,12 Main Street,555-0100,Open 9 to 5,Widgets & Gadgets,"
    "[green] Ten percent off,\n";
const std::string Bolt = "Bolt Hardware,Shops,3 Mill Lane,555-0101,,Tools and paint,,\n";
const std::string Cedar =
    "Cedar Caf\xC3\xA9,Food,1 Quay,555-0102,\"Open 7am, daily\",Coffee & Soup,"
    "\"Soup of the day\nfrom noon\",[red] Closed Mondays\n";
const std::string Table = Header + Acme + Bolt + Cedar;

// The table is written beside `dir`, as "<dir>.csv": `dir` must lie inside a temporary
// directory of the test's, so that the table goes when it goes.
RunResult BuildFrom(const fs::path& dir, const std::string& table,
                    std::vector<std::string> options = {}) {
    const fs::path source = dir.parent_path() / (dir.filename().string() + ".csv");
    WriteFile(source, table);
    std::vector<std::string> args = {Build};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(source.string());
    args.push_back(dir.string());
    return RunTool(args);
}

// An address and a phone on one listing line, the phone in its column.
std::string Where(std::string address, const std::string& phone) {
    address.resize(35, ' ');
    return address + "Phone " + phone;
}

struct Stamp {
    ino_t inode = 0;
    std::string content;
};

std::map<std::string, Stamp> Stamps(const fs::path& dir) {
    std::map<std::string, Stamp> stamps;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        stamps[entry.path().filename().string()] = {st.st_ino, ReadFile(entry.path())};
    }
    return stamps;
}

TEST(ToolsBuild, MakesADirectoryThatChecksCleanAndRemakesOnlyWhatChanged) {
    TempDir work;
    const fs::path dir = work.Path() / "door";
    const RunResult first = BuildFrom(dir, Table);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(ReadFile(dir / "MERVANO.CNF"),
              "3\r\n2\r\nACMEWIDGETS\r\nBOLTHARDWARE\r\nCEDARCAF\r\n");
    EXPECT_EQ(ReadFile(dir / "MERVANO.CCC"),
              "CEDARCAF       YCEDAR CAF\x90\r\n"
              "CEDARCAF       CCoffee & Soup\r\n"
              "CEDARCAF       W" +
                  Where("1 Quay", "555-0102") +
                  "\r\n"
                  "CEDARCAF       WOpen 7am, daily\r\n"
                  "CEDARCAF       *\r\n"
                  "CEDARCAF        Soup of the day\r\n"
                  "CEDARCAF        from noon\r\n"
                  "CEDARCAF       RClosed Mondays\r\n"
                  "CEDARCAF       !\r\n");
    const RunResult check = RunTool({Check, dir.string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out, "");

    const auto before = Stamps(dir);
    const RunResult again = BuildFrom(dir, Table);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "3 listings: 0 file(s) written, 0 removed, 8 unchanged\n");
    EXPECT_EQ(Stamps(dir).at("MERVANO.CNF").inode, before.at("MERVANO.CNF").inode);

    // One row edited: its listing file alone is written again (and the manifest with it).
    std::string edited = Bolt;
    edited.replace(edited.find("3 Mill Lane"), 11, "5 Mill Lane");
    const RunResult third = BuildFrom(dir, Header + Acme + edited + Cedar);
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(third.out,
              "wrote MERVANO.BBB\n3 listings: 1 file(s) written, 0 removed, 7 unchanged\n");
    const auto after = Stamps(dir);
    for (const auto& [name, stamp] : before) {
        const bool touched = name == "MERVANO.BBB" || name == "mervano-build.manifest";
        EXPECT_EQ(after.at(name).content != stamp.content, touched) << name;
        if (!touched) {
            EXPECT_EQ(after.at(name).inode, stamp.inode) << name;
        }
    }

    // A row taken out: its listing file and its page go.
    const RunResult fourth = BuildFrom(dir, Header + Acme + edited);
    EXPECT_EQ(fourth.exitCode, 0) << fourth.err;
    EXPECT_FALSE(fs::exists(dir / "MERVANO.CCC"));
    EXPECT_FALSE(fs::exists(dir / "MENU2.ANS"));
    EXPECT_EQ(RunTool({Check, dir.string()}).exitCode, 0);
}

TEST(ToolsBuild, LeavesFilesItDidNotMakeUnlessForced) {
    TempDir work;
    const fs::path dir = work.Path() / "door";
    fs::create_directory(dir);
    WriteFile(dir / "MERVANO.AAA", "the sysop's own\r\n");
    RunResult run = BuildFrom(dir, Table);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("MERVANO.AAA: this tool did not make it"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "MERVANO.CNF"))
        << "nothing is written while a file is in the way";
    EXPECT_EQ(ReadFile(dir / "MERVANO.AAA"), "the sysop's own\r\n");

    run = BuildFrom(dir, Table, {"--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(dir / "MERVANO.AAA"), "the sysop's own\r\n");

    // Changed by hand since it was made: left alone again.
    WriteFile(dir / "MERVANO.BBB", "edited\r\n");
    run = BuildFrom(dir, Header + Acme + Bolt);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("MERVANO.BBB: changed since this tool made it"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(dir / "MERVANO.CCC")) << "nothing is removed either";
}

TEST(ToolsBuild, NeverWritesThroughALink) {
    TempDir work;
    const fs::path dir = work.Path() / "door";
    fs::create_directory(dir);
    WriteFile(work.Path() / "elsewhere", "not the door's\n");
    fs::create_symlink(work.Path() / "elsewhere", dir / "MERVANO.BBB");
    fs::create_symlink(work.Path() / "elsewhere", dir / "mervano-build.manifest");
    RunResult run = BuildFrom(dir, Table);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("mervano-build.manifest: not a file this tool wrote"), std::string::npos)
        << run.err;
    fs::remove(dir / "mervano-build.manifest");
    run = BuildFrom(dir, Table);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("MERVANO.BBB: a link this tool did not make"), std::string::npos)
        << run.err;

    run = BuildFrom(dir, Table, {"--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::is_symlink(dir / "MERVANO.BBB")) << "the link itself is replaced";
    EXPECT_EQ(ReadFile(work.Path() / "elsewhere"), "not the door's\n");

    // A manifest that is a link stands in the way like any file: forced, it is made anew.
    fs::remove(dir / "mervano-build.manifest");
    fs::create_symlink(work.Path() / "elsewhere", dir / "mervano-build.manifest");
    run = BuildFrom(dir, Table, {"--force"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::is_symlink(dir / "mervano-build.manifest"));
    EXPECT_EQ(ReadFile(work.Path() / "elsewhere"), "not the door's\n");
}

// What the sysop reads of the directory: a door directory that is no directory named once,
// with the reason; a name from the manifest (which anyone who may write the directory may
// edit) shown escaped when its file is removed.
TEST(ToolsBuild, NamesTheDirectoryOnceAndTheManifestsNamesEscaped) {
    TempDir work;
    const fs::path file = work.Path() / "door";
    WriteFile(file, "not a directory\n");
    const RunResult notDirectory = BuildFrom(file, Table);
    EXPECT_EQ(notDirectory.exitCode, 2);
    EXPECT_EQ(notDirectory.err,
              "mervano-build: " + file.string() + ": cannot open the directory: Not a directory\n");

    const fs::path dir = work.Path() / "built";
    ASSERT_EQ(BuildFrom(dir, Table).exitCode, 0);
    // MERVANO.BBB under a name with an ESC in it, in the manifest as on disk.
    const std::string odd = "MERVANO.\x1b[2J";
    fs::rename(dir / "MERVANO.BBB", dir / odd);
    std::string manifest = ReadFile(dir / "mervano-build.manifest");
    manifest.replace(manifest.find("  MERVANO.BBB\n"), 14, "  " + odd + "\n");
    WriteFile(dir / "mervano-build.manifest", manifest);
    const RunResult again = BuildFrom(dir, Table);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("removed MERVANO.\\x1b[2J\n"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find('\x1b'), std::string::npos) << "a raw ESC reached the terminal";
    EXPECT_FALSE(fs::exists(dir / odd));
}

// A run killed while writing leaves its temporaries behind, a file or a link of their name
// in the place of one: a later run is not held up by them, never follows them, and takes
// them away.
TEST(ToolsBuild, TemporariesLeftByAKilledRunAreNoHindrance) {
    TempDir work;
    const fs::path dir = work.Path() / "door";
    fs::create_directory(dir);
    WriteFile(work.Path() / "elsewhere", "not the door's\n");
    WriteFile(dir / ".MERVANO.CNF.0123456789ab", "half");
    fs::create_symlink("../elsewhere", dir / ".MERVANO.AAA.fedcba987654");
    fs::create_symlink("../elsewhere", dir / ".mervano-build.manifest.00000000000f");
    const RunResult run = BuildFrom(dir, Table);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RunTool({Check, dir.string()}).exitCode, 0);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    EXPECT_EQ(ReadFile(work.Path() / "elsewhere"), "not the door's\n");
}

// A table that is not a plain file is refused before it is read (a FIFO would hold the run
// for ever, a device never end), and so is one larger than any table.
TEST(ToolsBuild, RefusesATableThatIsNoPlainFileOrTooLarge) {
    TempDir work;
    const fs::path fifo = work.Path() / "fifo.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = work.Path() / "huge.csv";
    WriteFile(huge, Table);
    fs::resize_file(huge, 8 * 1024 * 1024 + 1);
    const std::pair<std::string, std::string> cases[] = {
        {fifo.string(), ": is a FIFO: give the table as a plain file"},
        {"/dev/zero", ": is a device: give the table as a plain file"},
        {huge.string(), ": larger than 8 MB, which no table of 255 businesses is"},
        {(work.Path() / "missing.csv").string(), ": cannot be read: No such file or directory"},
    };
    for (const auto& [table, message] : cases) {
        SCOPED_TRACE(table);
        const RunResult run =
            RunTool({Build, table, (work.Path() / "door").string()}, -1, std::chrono::seconds(5));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "mervano-build: " + table + message + "\n");
        EXPECT_FALSE(fs::exists(work.Path() / "door"));
    }
}

// A right-to-left override in a path would show the rest of the sysop's line reversed
// ("...csv.txt" as "...txt.vsc"): its bytes are written out, as a control byte's are.
TEST(ToolsBuild, APathThatWouldReorderTheLineIsShownEscaped) {
    TempDir work;
    const std::string before = (work.Path() / "rates").string();
    const std::string table = before + "\xE2\x80\xAEtxt.csv";
    WriteFile(table, Header + "Acme,Shops,1,2,,x\x07,,\n");
    const std::string shown = before + "\\xe2\\x80\\xaetxt.csv";
    const RunResult faulty = RunTool({Build, table, (work.Path() / "door").string()});
    EXPECT_EQ(faulty.err, shown +
                              ":2: row 2: column description: a control character (U+0007)\n"
                              "mervano-build: the table has 1 fault(s); nothing was written\n");
    fs::remove(table);
    const RunResult missing = RunTool({Build, table, (work.Path() / "door").string()});
    EXPECT_EQ(missing.err,
              "mervano-build: " + shown + ": cannot be read: No such file or directory\n");
}

TEST(ToolsBuild, RefusesABadTableNamingTheRow) {
    std::string many = Header;
    for (int i = 1; i <= 300; ++i)
        many += "Shop " + std::to_string(i) + ",Shops,1 Main St,555-0100,,Goods,,\n";
    struct Case {
        const char* fault;
        std::string table;
        std::string message;  // a line of the errors, after the table's name
    };
    const Case cases[] = {
        {"unbalanced quotes", Header + Acme + "Bolt Hardware,Shops,\"3 Mill Lane,555-0101,,x,,\n",
         ":3: row 3: column address: the quote that opens this text is never closed"},
        {"a quote inside a text", Header + "Bolt 5\" Nails,Shops,3 Mill Lane,555,,x,,\n",
         ":2: row 2: column name: a quote inside a text that does not begin with one"},
        {"a column missing from the header",
         "name,category,address,hours,description\nAcme,Shops,1 Main,9 to 5,Widgets\n",
         ":1: row 1: the header has no \"phone\" column"},
        {"a row that stops short", Header + Acme + "Bolt Hardware,Shops,3 Mill Lane\n",
         ":3: row 3: has 3 fields: it ends before the \"phone\" column"},
        {"a row with a comma too many", Header + Acme + "Bolt, Hardware,Shops,3,5,,x,,,\n",
         ":3: row 3: has 10 fields, and the header 8 columns"},
        {"more businesses than the door holds", many,
         ":257: row 257: the door holds 255 listings, and the table has 300"},
        {"names that meet when cut to 14",
         Header +
             "Harbor Light Bakery North,Food,1,2,,x,,\nHarbor Light Bakery South,Food,1,2,,x,,\n",
         ":3: row 3: the listing name HARBORLIGHTBAK (its name cut to 14 characters) is row 2's "
         "HARBORLIGHTBAK as well"},
        {"a character outside code page 437", Header + "Euro \xE2\x82\xAC Shop,Shops,1,2,,x,,\n",
         ":2: row 2: column name: \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"},
        {"a table not in UTF-8", Header + "Caf\xE9,Food,1,2,,x,,\n",
         ":2: row 2: column name: the byte E9h is not UTF-8"},
        {"a tag that is none", Header + "Acme,Shops,1,2,,x,[grene] Sale,\n",
         ":2: row 2: column line: a line begins with \"[grene]\", which is no tag"},
    };
    for (const Case& c : cases) {
        TempDir work;
        const fs::path dir = work.Path() / "door";
        const RunResult run = BuildFrom(dir, c.table);
        EXPECT_EQ(run.exitCode, 1) << c.fault;
        EXPECT_NE(run.err.find("door.csv" + c.message), std::string::npos)
            << c.fault << ": expected\n  " << c.message << "\ngot\n"
            << run.err;
        EXPECT_FALSE(fs::exists(dir)) << c.fault << ": nothing is written";
    }
}

// A spreadsheet's table: accented names upper-cased as far as code page 437 has capitals
// (and categories told apart in the same way), typographic characters written as plain ones
// with a warning, and every fault of every row named in one run, in valid UTF-8.
TEST(ToolsBuild, TakesASpreadsheetsTextAndNamesEveryFaultAtOnce) {
    const std::string good =
        "Caf\xC3\xA9 Cr\xC3\xA8me \xC3\xA0 Emporter,\xC3\xA9picerie,1 Quay,555-0102,"
        "9\xE2\x80\x93"
        "5,\xE2\x80\x9C"
        "Best\xE2\x80\x9D soup\xE2\x80\xA6,Chez\xC2\xA0"
        "Andr\xC3\xA9,\n"
        "Bolt,\xC3\x89picerie,2 Quay,555-0103,,Tools,,\n";
    const std::string emoji = "Smile \xF0\x9F\x98\x80 Toys,Shops,3 Quay,555,,Toys,,\n";
    const std::string threeFaults =
        "Euro \xE2\x82\xAC Shop,Shops,4 Quay\x07,555,,x,,[grene] Sale\n";
    // A heading named in the messages, not only the cells.
    const std::string header =
        "name,category,address,phone,hours,description,line,line caf\xC3\xA9\n";
    TempDir work;
    const fs::path dir = work.Path() / "door";
    const RunResult refused = BuildFrom(dir, header + good + emoji + threeFaults);
    EXPECT_EQ(refused.exitCode, 1);
    std::string err = refused.err;
    const std::string table = work.Path().string() + "/";
    for (std::size_t at; (at = err.find(table)) != std::string::npos;) err.erase(at, table.size());
    const std::string plain = ": warning: column ";
    const std::string taken = ": taken as the plain characters code page 437 has: ";
    EXPECT_EQ(
        err,
        "door.csv:2: row 2" + plain + "hours" + taken + "\"\u2013\" (U+2013) as \"-\"\n" +
            "door.csv:2: row 2" + plain + "description" + taken +
            "\"\u201c\" (U+201C) as \"\"\", \"\u201d\" (U+201D) as \"\"\", \"\u2026\" "
            "(U+2026) as \"...\"\n" +
            "door.csv:2: row 2" + plain + "line" + taken + "\"\u00a0\" (U+00A0) as \" \"\n" +
            "door.csv:4: row 4: column name: \"\U0001F600\" (U+1F600) is not in code page 437, "
            "which the door shows\n"
            "door.csv:5: row 5: column name: \"\u20ac\" (U+20AC) is not in code page 437, which "
            "the door shows\n"
            "door.csv:5: row 5: column address: a control character (U+0007)\n"
            "door.csv:5: row 5: column line caf\u00e9: a line begins with \"[grene]\", which is "
            "no tag "
            "(yellow, white, red, cyan, magenta, green, blue, blank, note; write [white] before a "
            "text that begins with \"[\")\n"
            "mervano-build: the table has 4 fault(s); nothing was written\n");
    for (std::size_t at = 0; at < refused.err.size();) {
        const std::size_t length = base::FirstUtf8(std::string_view(refused.err).substr(at)).length;
        ASSERT_NE(length, 0U) << "not UTF-8 at byte " << at << ":\n" << refused.err;
        at += length;
    }
    EXPECT_FALSE(fs::exists(dir));

    const RunResult built = BuildFrom(dir, header + good);
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(ReadFile(dir / "MERVANO.CCC"),
              "CAFCRMEEMPORTE YCAF\x90 CR\x8AME \x85 EMPORTER\r\n"
              "CAFCRMEEMPORTE C\"Best\" soup...\r\n"
              "CAFCRMEEMPORTE W" +
                  Where("1 Quay", "555-0102") +
                  "\r\n"
                  "CAFCRMEEMPORTE W9-5\r\n"
                  "CAFCRMEEMPORTE *\r\n"
                  "CAFCRMEEMPORTE  Chez Andr\x82\r\n"
                  "CAFCRMEEMPORTE !\r\n");
    EXPECT_EQ(ReadFile(dir / "MERVANO.CNF"), "2\r\n1\r\nCAFCRMEEMPORTE\r\nBOLT\r\n")
        << "\"\u00e9picerie\" and \"\u00c9picerie\" are one category, on one page";
    EXPECT_NE(ReadFile(dir / "MENU1.ASC").find("-=[ \x90PICERIE ]=-"), std::string::npos);
}

// The ANSI menu page's heading as a terminal shows it: the logo (the sample's, or the sysop's
// own file) beside the door's name, the town and the page, inside an unbroken frame.
TEST(ToolsBuild, TheAnsiHeadingNamesTheTownBesideTheLogo) {
    TempDir work;
    WriteFile(work.Path() / "logo.txt",
              "\xEF\xBB\xBF\xE2\x96\x84\xE2\x96\x88\xE2\x96\x84 HARBOUR\r\n"
              "\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80 TOWN\r\n\r\n");
    const std::string sample = "\u2588\u2584 \u2584\u2588 \u2588\u2580";  // "ME" of MERVANO
    constexpr int besideSample = 1 + 2 + 41 + 5;  // the frame, an indent, the logo, a gap
    struct Case {
        std::vector<std::string> options;
        std::string logo[2];  // the logo's first rows as they begin, from column 3
        int beside;           // the column where the texts beside the logo begin, from 0
        std::string town;     // the text beside the logo's second row
        std::string warning;  // on standard error; empty for none
    };
    const Case cases[] = {
        {{}, {sample, "\u2588 \u2580 \u2588"}, besideSample, "the town directory", ""},
        {{"--town", "S\xC3\xA8te"},
         {sample, "\u2588 \u2580 \u2588"},
         besideSample,
         "the directory of S\u00e8te",
         ""},
        // Too long for "the directory of": the town alone, cut to the 27 columns left.
        {{"--town", "Saint-R\xC3\xA9my-de-Provence-sur-Mer"},
         {sample, "\u2588 \u2580 \u2588"},
         besideSample,
         "Saint-R\u00e9my-de-Provence-sur-",
         "mervano-build: warning: the town \"Saint-R\u00e9my-de-Provence-sur-Mer\" is cut to 27 "
         "characters to fit beside the logo of the ANSI menu pages\n"},
        // Too long for the plain pages' line as well.
        {{"--town", std::string(45, 'x')},
         {sample, "\u2588 \u2580 \u2588"},
         besideSample,
         std::string(27, 'x'),
         "mervano-build: warning: the town \"" + std::string(45, 'x') +
             "\" is cut to 27 characters to fit beside the logo of the ANSI menu pages\n"
             "mervano-build: warning: the town \"" +
             std::string(45, 'x') + "\" is cut to 42 characters to fit the plain menu pages\n"},
        {{"--logo", (work.Path() / "logo.txt").string(), "--town", "Harbourton"},
         {"\u2584\u2588\u2584 HARBOUR ", "\u2580\u2580\u2580 TOWN    "},
         1 + 2 + 11 + 5,
         "the directory of Harbourton",
         ""},
    };
    // `count` cells of a row from `column`, as UTF-8.
    auto cells = [](const e2e::TerminalView& screen, int row, int column, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            e2e::TerminalView::AppendUtf8(out, screen.CharAt(row, column + static_cast<int>(i)));
        return out;
    };
    auto width = [](const std::string& utf8) {
        std::size_t n = 0;
        for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no options" : c.options.back());
        const fs::path dir = work.Path() / "door";
        fs::remove_all(dir);
        const RunResult run = BuildFrom(dir, Table, c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.warning);
        const std::string plainPage = ReadFile(dir / "MENU1.ASC");
        for (std::size_t at = 0, end; (end = plainPage.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            EXPECT_EQ(end - at, 77U)
                << "the plain page's frame: " << plainPage.substr(at, end - at);
        std::string utf8;
        base::AppendCp437TextAsUtf8(utf8, ReadFile(dir / "MENU1.ANS"));
        e2e::TerminalView screen(25, 80);
        screen.Feed(utf8);
        const std::string beside[] = {"R E G I S T R Y", c.town, "Page 1 of 2"};
        for (int r = 1; r <= 3; ++r) {
            SCOPED_TRACE(screen.Row(r));
            EXPECT_EQ(screen.CharAt(r, 0), U'\u2551');
            EXPECT_EQ(screen.CharAt(r, 76), U'\u2551') << "the frame's right side";
            if (r <= 2) {
                EXPECT_EQ(cells(screen, r, 3, width(c.logo[r - 1])), c.logo[r - 1]);
            }
            EXPECT_EQ(cells(screen, r, c.beside - 1, width(beside[r - 1]) + 1),
                      " " + beside[r - 1]);
        }
    }
}

// A logo the door cannot show is refused, each of its faults named by its line.
TEST(ToolsBuild, RefusesALogoItCannotDraw) {
    TempDir work;
    const fs::path logo = work.Path() / "logo.txt";
    WriteFile(logo, "one\n\xF0\x9F\x98\x80\n" + std::string(51, '#') + "\nfour\n");
    const fs::path dir = work.Path() / "door";
    const RunResult run = BuildFrom(dir, Table, {"--logo", logo.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, logo.string() +
                           ":2: \"\U0001F600\" (U+1F600) is not in code page 437, which the door "
                           "shows\n" +
                           logo.string() + ":3: 51 characters, and the logo has room for 50\n" +
                           logo.string() +
                           ":4: the logo has room for 3 lines beside the door's name, and this "
                           "file has 4\n"
                           "mervano-build: the logo cannot be drawn; nothing was written\n");
    EXPECT_FALSE(fs::exists(dir));
}

// The sample directory is exactly what the builder makes of its table.
TEST(ToolsBuild, TheSampleDirectoryIsWhatItsTableMakes) {
    const fs::path examples = MERVANO_EXAMPLES_DIR;
    TempDir work;
    const fs::path dir = work.Path() / "sample";
    const RunResult run =
        RunTool({Build, "--town", "Mervano", (examples / "registry.csv").string(), dir.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(ReadFile(examples / name), ReadFile(entry.path()))
            << "examples/" << name << " has drifted from examples/registry.csv: run "
            << "mervano-build --town Mervano examples/registry.csv examples";
    }
    for (const auto& entry : fs::directory_iterator(examples)) {
        const std::string name = entry.path().filename().string();
        const bool made = name.rfind("MENU", 0) == 0 || name.rfind("MERVANO.", 0) == 0;
        if (made) {
            EXPECT_TRUE(fs::exists(dir / name)) << "examples/" << name << " is made by nothing";
        }
    }
}

// The real door, through pipes, shows every business of a built directory.
TEST(ToolsBuild, TheDoorShowsEachBusinessOfABuiltDirectory) {
    e2e::DoorDirectory dir("door");
    const RunResult run = BuildFrom(dir.Path(), Table);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    dir.Write("DOOR.SYS", e2e::DosText({"Ray", "1", "38400", "30", "M", "1"}));
    e2e::DoorProcess door(dir, e2e::DoorProcess::Wiring::Pipes);
    ASSERT_TRUE(door.WaitFor(e2e::IntroPrompt)) << door.Output();
    const std::string firstPrompt = "(Q)uit Select Listing Number or Press ENTER to continue -> ";
    const std::string lastPrompt = "Select Listing Number or Press ENTER to exit -> ";
    const std::string listingEnd = "Press ENTER To Continue - >";
    struct Visit {
        bool nextPage;  // Enter first, to the next menu page
        std::string number, prompt, heading, address;
    };
    const Visit visits[] = {
        {false, "1", firstPrompt, "ACME WIDGETS", Where("12 Main Street", "555-0100")},
        {false, "2", firstPrompt, "BOLT HARDWARE", Where("3 Mill Lane", "555-0101")},
        {true, "3", lastPrompt, "CEDAR CAF\x90", Where("1 Quay", "555-0102")},
    };
    door.Send("\r");
    for (const Visit& v : visits) {
        std::size_t from = door.Output().size();
        if (v.nextPage) {
            ASSERT_TRUE(door.WaitFor(firstPrompt, from)) << door.Output().substr(from);
            from = door.Output().size();
            door.Send("\r");
        }
        ASSERT_TRUE(door.WaitFor(v.prompt, from)) << door.Output().substr(from);
        from = door.Output().size();
        door.Send(v.number + "\r");
        ASSERT_TRUE(door.WaitFor(listingEnd, from)) << door.Output().substr(from);
        const std::string shown = door.Output().substr(from);
        EXPECT_NE(shown.find(v.heading + "\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(v.address + "\r\n"), std::string::npos) << shown;
        door.Send("\r");
    }
    ASSERT_TRUE(door.WaitFor(lastPrompt, door.Output().size()));
    door.Send("\r");
    EXPECT_TRUE(e2e::CleanExit(door.Finish()));
}

}  // namespace
}  // namespace toolstest
