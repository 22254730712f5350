// mervano-check against directories with one fault each, and against the bundled sample.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;

const std::string Check = MERVANO_CHECK_PATH;

std::string Dos(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A listing-file line: the name padded to column 15, the marker in 16, the text.
std::string Listing(std::string name, char marker, const std::string& text = "") {
    name.resize(15, ' ');
    return name + marker + text;
}

// A directory that checks clean: two listings in two files on one page, and a drop file.
std::map<std::string, std::string> CleanDirectory() {
    return {
        {"MERVANO.CNF", Dos({"2", "1", "ACME", "BOLT"})},
        {"MERVANO.AAA", Dos({Listing("ACME", 'Y', "ACME WIDGETS"), Listing("ACME", ' ', "Main St"),
                             Listing("ACME", '!')})},
        {"MERVANO.BBB", Dos({Listing("BOLT", 'G', "BOLT HARDWARE"), Listing("BOLT", '!')})},
        {"MENU1.ANS", "\x1b[0;1;33;40m 1  Acme Widgets\r\n 2  Bolt Hardware\r\n\x1b[0m\x1a"},
        {"MENU1.ASC", Dos({" 1  Acme Widgets", " 2  Bolt Hardware"})},
        {"DOOR.SYS", Dos({"Ray Lindqvist", "0", "38400", "60", "GR", "1"})},
    };
}

RunResult CheckDirectory(const std::map<std::string, std::string>& files) {
    TempDir dir;
    for (const auto& [name, content] : files) WriteFile(dir.Path() / name, content);
    return RunTool({Check, dir.Path().string()});
}

TEST(ToolsCheck, CleanDirectoryChecksClean) {
    const RunResult run = CheckDirectory(CleanDirectory());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(ToolsCheck, EachFaultIsReportedWhereItIs) {
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* fault;
        std::function<void(Files&)> make;
        std::string finding;  // the start of its line in the output
    };
    const std::string long79 = Listing("ACME", ' ', std::string(64, 'x'));
    const Case cases[] = {
        {"count and names part",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"3", "1", "ACME", "BOLT"});
         },
         "MERVANO.CNF:1:1: error: 3 listings, and 2 names follow"},
        {"a blank after the count",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"2 ", "1", "ACME", "BOLT"});
         },
         "MERVANO.CNF:1:1: error: \"2 \" is not a number"},
        {"a four-digit count",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"0002", "1", "ACME", "BOLT"});
         },
         "MERVANO.CNF:1:4: error: the door reads the first 3 characters of this line, and takes 0 "
         "listings"},
        {"a name of 16 characters",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"2", "1", "ACMEWIDGETSCORPX", "BOLT"});
         },
         "MERVANO.CNF:3:15: error: a name of 16 characters: the door keeps the first 14, "
         "\"ACMEWIDGETSCOR\""},
        {"a blank in a name",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"2", "1", "AC ME", "BOLT"});
         },
         "MERVANO.CNF:3:3: error: a blank in the name"},
        {"a listing whose file is not there",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"2", "1", "ACME", "ZED"});
         },
         "MERVANO.CNF:4:1: error: listing 2 lives in MERVANO.ZZZ, which is not here"},
        {"a page count past the pages",
         [](Files& f) {
             f["MERVANO.CNF"] = Dos({"2", "2", "ACME", "BOLT"});
         },
         "MERVANO.CNF:2:1: error: page 2 has no MENU2.ANS"},
        {"a page of one form only", [](Files& f) { f.erase("MENU1.ASC"); },
         "MERVANO.CNF:2:1: error: page 1 has no MENU1.ASC"},
        {"a listing with no lines",
         [](Files& f) {
             f["MERVANO.BBB"] = Dos({Listing("BRAND", 'Y', "BRAND"), Listing("BRAND", '!')});
         },
         "MERVANO.BBB:1:1: error: no line of listing 2, \"BOLT\": the caller sees an empty screen"},
        {"lines of a name that is no listing",
         [](Files& f) { f["MERVANO.BBB"] += Dos({Listing("BRAND", 'Y', "BRAND")}); },
         "MERVANO.BBB:3:1: error: a line of \"BRAND\", which is no listing of MERVANO.CNF"},
        {"a name in the wrong case",
         [](Files& f) {
             f["MERVANO.BBB"] = Dos({Listing("Bolt", 'Y', "BOLT"), Listing("BOLT", '!')});
         },
         "MERVANO.BBB:1:1: error: a line of \"Bolt\", which is no listing of MERVANO.CNF: the door "
         "never shows it (MERVANO.CNF has \"BOLT\": case matters)"},
        {"a marker the door does not know",
         [](Files& f) {
             f["MERVANO.AAA"] = Dos({Listing("ACME", 'y', "lower"), Listing("ACME", '!')});
         },
         "MERVANO.AAA:1:16: error: \"y\" in the marker column"},
        {"a marker one column to the left",
         [](Files& f) {
             f["MERVANO.AAA"] = Dos({"ACME          YACME WIDGETS", Listing("ACME", '!')});
         },
         "MERVANO.AAA:1:15: error: text in column 15"},
        {"an end marker one column to the right",
         [](Files& f) {
             f["MERVANO.AAA"] =
                 Dos({Listing("ACME", 'Y', "ACME"), "ACME" + std::string(12, ' ') + "!"});
         },
         "MERVANO.AAA:2:17: error: a marker in column 17"},
        {"a line the door cuts",
         [&](Files& f) {
             f["MERVANO.AAA"] = Dos({long79 + "lost", Listing("ACME", '!')});
         },
         "MERVANO.AAA:1:80: error: the door reads 79 characters of a line, 63 of them text"},
        {"lines ended by line feeds",
         [](Files& f) {
             f["MERVANO.AAA"] = Listing("ACME", 'Y', "ACME") + "\n" + Listing("ACME", '!') + "\n";
         },
         "MERVANO.AAA:1:1: error: lines end in a line feed alone"},
        {"a listing file no name uses",
         [](Files& f) { f["MERVANO.QQQ"] = Dos({Listing("QUAY", '!')}); },
         "MERVANO.QQQ:1:1: warning: no name of MERVANO.CNF lives in this file"},
        {"a sequence the console does not know",
         [](Files& f) { f["MENU1.ANS"] = "Acme\x1b[?25l Bolt\r\n"; },
         "MENU1.ANS:1:5: error: \"\\x1b[?25l\": a sequence the door's local console does not act "
         "on"},
        {"a row wider than the screen",
         [](Files& f) { f["MENU1.ANS"] = "\x1b[1;36m" + std::string(81, '=') + "\r\n"; },
         "MENU1.ANS:1:88: error: wider than 80 columns"},
        {"a row of 80 and a line end",
         [](Files& f) { f["MENU1.ANS"] = std::string(80, '=') + "\r\n"; },
         "MENU1.ANS:1:80: warning: the row fills all 80 columns"},
        {"a plain line the door cuts",
         [](Files& f) { f["MENU1.ASC"] = Dos({std::string(85, '-')}); },
         "MENU1.ASC:1:81: error: the door reads 80 characters of a line"},
        {"names that differ in case only", [](Files& f) { f["menu1.ans"] = "old page\r\n"; },
         "menu1.ans:1:1: error: differs from MENU1.ANS only in case"},
        {"a port the door does not read",
         [](Files& f) {
             f["DOOR.SYS"] = Dos({"Ray", "COM1:", "38400", "60", "GR", "1"});
         },
         "DOOR.SYS:2:1: error: the port line \"COM1:\" is not a plain number: the door takes "
         "port 0 and runs locally"},
        {"a time limit out of range",
         [](Files& f) {
             f["DOOR.SYS"] = Dos({"Ray", "0", "38400", "99999", "GR", "1"});
         },
         "DOOR.SYS:4:1: error: a number too large for its field: the door stops at start"},
        {"a seventh line",
         [](Files& f) {
             f["DOOR.SYS"] = Dos({"Ray", "1", "38400", "60", "GR", "1", ""});
         },
         "DOOR.SYS:7:1: error: the door reads this file in groups of 6 lines"},
        {"a lower-case m",
         [](Files& f) {
             f["DOOR.SYS"] = Dos({"Ray", "0", "38400", "60", "m", "1"});
         },
         "DOOR.SYS:5:1: error: only exactly \"M\" means a caller without ANSI"},
        {"an empty security level",
         [](Files& f) {
             f.erase("DOOR.SYS");
             f["DORINFO.DEF"] = Dos({"BBS", "RAY", "L", "COM1", "19200 BAUD,N,8,1", "0", "MARGARET",
                                     "O", "TOWN", "0", "", "45", "-1"});
         },
         "DORINFO.DEF:11:1: error: no security level"},
        {"a security level of letters",
         [](Files& f) {
             f.erase("DOOR.SYS");
             f["DORINFO.DEF"] = Dos({"BBS", "RAY", "L", "COM1", "19200 BAUD,N,8,1", "0", "MARGARET",
                                     "O", "TOWN", "0", "HIGH", "45", "-1"});
         },
         "DORINFO.DEF:11:1: error: not a number where the door requires one"},
        {"no MERVANO.CNF", [](Files& f) { f.erase("MERVANO.CNF"); },
         "MERVANO.CNF:1:1: error: missing: after its banner the door stops, with \"MERVANO.CNF IS "
         "MISSING!\""},
    };
    for (const Case& c : cases) {
        Files files = CleanDirectory();
        c.make(files);
        const RunResult run = CheckDirectory(files);
        EXPECT_EQ(run.exitCode, 1) << c.fault << "\n" << run.out;
        EXPECT_EQ(
            run.out.rfind(c.finding, 0) == 0 || run.out.find("\n" + c.finding) != std::string::npos,
            true)
            << c.fault << ": expected\n  " << c.finding << "\ngot\n"
            << run.out;
    }
}

TEST(ToolsCheck, StatusBarRowsAreAWarning) {
    const struct {
        const char* page;
        const char* finding;
    } cases[] = {
        {"Acme\r\n\x1b[24;1HBolt\r\n", "MENU1.ANS:2:8: warning: draws on rows 23 to 25"},
        {"\x1b[2JAcme\r\n", "MENU1.ANS:1:1: warning: clears rows 23 to 25"},
        {"Acme\r\n\x1b[23;1H\x1b[K", "MENU1.ANS:2:8: warning: clears rows 23 to 25"},
    };
    for (const auto& c : cases) {
        auto files = CleanDirectory();
        files["MENU1.ANS"] = c.page;
        const RunResult run = CheckDirectory(files);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(run.out,
                  std::string(c.finding) + ", where the status bar stands on the sysop's screen\n");
    }
}

// A file saved as UTF-8 is one warning at its first UTF-8 character, counting them all; a byte
// order mark is one of its own. Code page 437 art whose frame and block pairs happen to be
// UTF-8 here and there is no UTF-8 file. The command the warning gives makes the files clean.
TEST(ToolsCheck, FilesSavedAsUtf8AreAWarningEach) {
    auto files = CleanDirectory();
    files["MERVANO.AAA"] =
        Dos({Listing("ACME", 'Y', "ACME WIDGETS"),
             Listing("ACME", ' ', "caf\xC3\xA9 and \xE2\x80\x9Cquotes\xE2\x80\x9D"),
             Listing("ACME", '!')});
    files["MENU1.ASC"] = "\xEF\xBB\xBF" + files["MENU1.ASC"];
    // A frame with "\xC4\xBF" (U+013F) and "\xDB\xB2" (U+06F2) in it, and a name in code
    // page 437.
    files["MENU1.ANS"] = "\xDA\xC4\xC4\xBF\r\n\xB3\xDB\xB2\xB3\r\n\xC0\xC4\xC4\xD9\r\n";
    files["MERVANO.BBB"] = Dos({Listing("BOLT", 'G', "BOLT CAF\x90"), Listing("BOLT", '!')});
    TempDir dir;
    for (const auto& [name, content] : files) WriteFile(dir.Path() / name, content);
    const auto convert = [](const std::string& file) {
        return "iconv -f UTF-8 -t CP437//TRANSLIT " + file + " > " + file + ".new && mv " + file +
               ".new " + file;
    };
    const RunResult run = RunTool({Check, dir.Path().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        run.out,
        "MENU1.ASC:1:1: warning: begins with a UTF-8 byte order mark (EF BB BF): the door "
        "sends code page 437, so callers see \"\u2229\u2557\u2510\"; convert the file: " +
            convert("MENU1.ASC") +
            "\n"
            "MERVANO.AAA:2:20: warning: the file looks like UTF-8: 3 characters in UTF-8, the "
            "first here (\"\u00e9\", U+00E9): the door sends code page 437, so callers see "
            "\"\u251c\u2310\"; convert it: " +
            convert("MERVANO.AAA") + "\n");

    for (const char* file : {"MENU1.ASC", "MERVANO.AAA"}) {
        const std::string command = "cd '" + dir.Path().string() + "' && " + convert(file);
        ASSERT_EQ(RunTool({"/bin/sh", "-c", command}).exitCode, 0) << command;
    }
    const RunResult again = RunTool({Check, dir.Path().string()});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_EQ(ReadFile(dir.Path() / "MERVANO.AAA"),
              Dos({Listing("ACME", 'Y', "ACME WIDGETS"),
                   Listing("ACME", ' ', "caf\x82 and \"quotes\""), Listing("ACME", '!')}));
}

TEST(ToolsCheck, QuietAndUnreadableDirectory) {
    auto files = CleanDirectory();
    files["MERVANO.CNF"] = Dos({"3", "1", "ACME", "BOLT"});
    TempDir dir;
    for (const auto& [name, content] : files) WriteFile(dir.Path() / name, content);
    const RunResult quiet = RunTool({Check, "--quiet", dir.Path().string()});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out + quiet.err, "");

    const RunResult missing = RunTool({Check, (dir.Path() / "nowhere").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("nowhere"), std::string::npos) << missing.err;
    const RunResult file = RunTool({Check, (dir.Path() / "MERVANO.CNF").string()});
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_EQ(file.err,
              "mervano-check: " + (dir.Path() / "MERVANO.CNF").string() + ": not a directory\n");
}

// A FIFO in a file's place neither holds the check nor is read: the door would not open it
// either, and the check says what the caller gets for it.
TEST(ToolsCheck, AFifoInAFilesPlaceIsTakenAsTheDoorTakesIt) {
    TempDir dir;
    for (const auto& [name, content] : CleanDirectory())
        if (name != "MENU1.ANS" && name != "MERVANO.BBB") WriteFile(dir.Path() / name, content);
    for (const char* name : {"MENU1.ANS", "MERVANO.BBB"})
        ASSERT_EQ(mkfifo((dir.Path() / name).c_str(), 0600), 0);
    const RunResult run = RunTool({Check, dir.Path().string()}, -1, std::chrono::seconds(5));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.out.find("error: page 1 has no MENU1.ANS"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("error: listing 2 lives in MERVANO.BBB, which is not here"),
              std::string::npos)
        << run.out;
}

TEST(ToolsCheck, TheSampleDirectoryChecksClean) {
    const RunResult run = RunTool({Check, MERVANO_EXAMPLES_DIR});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("36 listings on 3 menu pages"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace toolstest
