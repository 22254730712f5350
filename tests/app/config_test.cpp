// MERVANO.CNF read into the listing count, the menu page count and the listing table.
#include "app/config.h"

#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "support/app_session.h"

namespace apptest {
namespace {

// Loads the given MERVANO.CNF (none when null) and returns the exit code of the run.
int Load(sim::SimMachine& m, const std::string* file) {
    ResetProgramState();
    if (file != nullptr) m.AddFile("MERVANO.CNF", *file);
    return m.Run([] { LoadConfig(); });
}

TEST(Config, CountLinesAreThreeCharacterNumbers) {
    struct Case {
        std::string line;
        std::uint8_t value;
    } cases[] = {
        {" 12", 12},
        {"12 ", 0},
        {"1234", 123},
        {"$1F", 31},
        {"$ff", 255},
        {"255", 255},
        {"0", 0},
        {"", 0},
        {"AB", 0},
        {"+7", 7},
        {"-", 0},
        // Beyond an 8-bit count: taken as no count, like text that does not convert.
        {"300", 0},
        {"256", 0},
        {"-1", 0},
        {"999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        sim::SimMachine m;
        const std::string asCount = DosText({c.line, "1"});
        EXPECT_EQ(Load(m, &asCount), 0);
        EXPECT_EQ(ListingCount, c.value);
        EXPECT_EQ(MenuPageCount, 1);
        const std::string asPages = DosText({"5", c.line});
        EXPECT_EQ(Load(m, &asPages), 0);
        EXPECT_EQ(MenuPageCount, c.value);
        EXPECT_EQ(ListingCount, 5);
    }
}

TEST(Config, NamesFillTheTableFromLineThree) {
    std::vector<std::string> lines = {"42", "3", "ACME", "", "ABCDEFGHIJKLMNOPQRST", "bolt co"};
    sim::SimMachine m;
    const std::string file = DosText(lines);
    Load(m, &file);
    EXPECT_EQ(ListingCount, 42);
    EXPECT_EQ(MenuPageCount, 3);
    EXPECT_EQ(ListingTable[1], "ACME");
    EXPECT_EQ(ListingTable[2], "");
    EXPECT_EQ(ListingTable[3], "ABCDEFGHIJKLMN");
    EXPECT_EQ(ListingTable[4], "bolt co");
    EXPECT_EQ(ListingTable[5], "");
}

TEST(Config, LineTwoHundredFiftySevenIsTheLastName) {
    std::vector<std::string> lines = {"255", "2"};
    for (int n = 1; n <= 260; ++n) lines.push_back(std::string("N").append(std::to_string(n)));
    sim::SimMachine m;
    const std::string file = DosText(lines);
    EXPECT_EQ(Load(m, &file), 0);
    EXPECT_EQ(ListingTable[1], "N1");
    EXPECT_EQ(ListingTable[255], "N255");  // line 257
    EXPECT_EQ(ListingTable[0], "");        // names past the table go nowhere
    EXPECT_EQ(ListingCount, 255);
    EXPECT_EQ(MenuPageCount, 2);
}

TEST(Config, DosTextRules) {
    struct Case {
        const char* what;
        std::string file;
        std::uint8_t listings;
        std::uint8_t pages;
        std::string first;
        std::string second;
    } cases[] = {
        // A bare line feed does not end a line: "4\n5" is one 3-character field.
        {"LF-only lines", "4\n5\nACME\nBOLT\n", 0, 0, "", ""},
        {"LF-only names", "4\r\n2\r\nAC\nME\r\nBOLT\r\n", 4, 2, "AC\nME", "BOLT"},
        {"Ctrl-Z ends the file",
         "4\r\n2\r\nACME\x1a"
         "BOLT\r\n9\r\n",
         4, 2, "ACME", ""},
        {"Ctrl-Z inside a count",
         "1\x1a"
         "2\r\n",
         1, 0, "", ""},
        {"bare CR line ends", "4\r2\rACME\rBOLT", 4, 2, "ACME", "BOLT"},
        {"two lines only", "4\r\n2\r\n", 4, 2, "", ""},
        {"empty file", "", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimMachine m;
        EXPECT_EQ(Load(m, &c.file), 0);
        EXPECT_EQ(ListingCount, c.listings);
        EXPECT_EQ(MenuPageCount, c.pages);
        EXPECT_EQ(ListingTable[1].View(), c.first);
        EXPECT_EQ(ListingTable[2].View(), c.second);
        EXPECT_EQ(ListingTable[3], "");
    }
}

TEST(Config, MissingFileEndsTheProgramWithItsMessage) {
    sim::SimMachine m;
    ResetProgramState();
    static bool returned = false;
    returned = false;
    const int code = m.Run([] {
        LoadConfig();
        returned = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(returned);
    // Local screen only, through DOS, with no line end.
    EXPECT_EQ(m.ConsoleOutput(), "MERVANO.CNF IS MISSING!");
    EXPECT_EQ(m.ConsoleOutput(ConsoleChannel::Crt), "MERVANO.CNF IS MISSING!");
}

}  // namespace
}  // namespace apptest
