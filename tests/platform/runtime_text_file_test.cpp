// Text files of the current directory: line ends, Ctrl-Z, fields of N characters, number
// tokens, and reads that fail after the open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime.h"
#include "support/door_fixture.h"

namespace doortest {
namespace {

TextFile File;

class TextFileTest : public DoorTest {
  protected:
    ~TextFileTest() override { TextClose(File); }

    void Open(const std::string& bytes) {
        m_.AddFile("DATA.TXT", bytes);
        ASSERT_TRUE(TextOpen(File, "DATA.TXT"));
    }

    // Every line up to the end, read into a field of N characters.
    template <std::size_t N>
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        while (!TextEof(File) && lines.size() < 100) {
            ShortString<N> line;
            TextReadLine(File, line);
            lines.emplace_back(line.View());
        }
        return lines;
    }
};

using LineList = std::vector<std::string>;

TEST_F(TextFileTest, LineEndsAndTheEndOfTheFile) {
    struct Case {
        std::string bytes;
        LineList lines;
    } cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\rB\r", {"A", "B"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\r\n\nB\r\n", {"A", "\nB"}},  // only the one LF right after the CR is taken
        {"A\nB\r\n", {"A\nB"}},
        {"A\n\rB", {"A\n", "B"}},
        {"A\nB\nC\n", {"A\nB\nC\n"}},
        {"A\r\nB\x1a\r\nC\r\n", {"A", "B"}},
        {"A\r\n\x1a", {"A"}},
        {"\x1a"
         "A\r\n",
         {}},
        {"A\x1a"
         "B",
         {"A"}},
    };
    for (const Case& c : cases) {
        Open(c.bytes);
        EXPECT_EQ(Lines<255>(), c.lines) << testing::PrintToString(c.bytes);
        TextClose(File);
    }
}

TEST_F(TextFileTest, AFieldOfNKeepsTheFirstNAndSkipsTheRestOfTheLine) {
    Open("ABCDEFGH\r\nABCDE\r\nAB\r\n  C  \r\nXY\nZWVUT\r\nLAST");
    EXPECT_EQ(Lines<5>(), (LineList{"ABCDE", "ABCDE", "AB", "  C  ", "XY\nZW", "LAST"}));
}

TEST_F(TextFileTest, AReadAtTheEndGivesAnEmptyLineAndStaysAtTheEnd) {
    Open("ONE\r\n\x1aTWO\r\n");
    String line;
    TextReadLine(File, line);
    EXPECT_EQ(line, "ONE");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(TextEof(File));
        line = "junk";
        TextReadLine(File, line);
        EXPECT_EQ(line, "");
    }
    EXPECT_EQ(TextReadByte(File), 0x1A);
}

TEST_F(TextFileTest, LinesAndLineEndsAcrossTheBufferBoundary) {
    const std::size_t size = TextFile::BufferSize;
    // The CR is the buffer's last byte and its LF the first of the next fill.
    std::string bytes(size - 1, 'x');
    bytes += "\r\nSECOND\r\n";
    // A line that starts in one fill and ends in the next: "AB" | "CD".
    bytes += std::string(2 * size - bytes.size() - 4, 'y') + "\r\nABCD\r\nTHIRD";
    ASSERT_EQ(bytes.substr(2 * size - 2, 2), "AB");
    Open(bytes);
    EXPECT_EQ(Lines<255>(),
              (LineList{std::string(255, 'x'), "SECOND", std::string(255, 'y'), "ABCD", "THIRD"}));
}

TEST_F(TextFileTest, NamesAreLookedUpWithoutRegardToCase) {
    m_.AddFile("mixed.Txt", "HELLO\r\n");
    ASSERT_TRUE(TextOpen(File, "MIXED.TXT"));
    String line;
    TextReadLine(File, line);
    EXPECT_EQ(line, "HELLO");
    TextClose(File);
    EXPECT_FALSE(TextOpen(File, "MISSING.TXT"));
}

TEST_F(TextFileTest, NumberTokensSkipBlanksControlBytesAndLineEnds) {
    struct Case {
        std::string bytes;
        std::int32_t value;
        std::string nextLine;
    } cases[] = {
        {"12\r\nNEXT\r\n", 12, "NEXT"},
        {"  \t\x01-7 and the rest\r\nNEXT", -7, "NEXT"},
        {"\r\n\r\n\r\n+$1f\r\nNEXT", 31, "NEXT"},
        {"$7FFF", 32767, ""},
        {"", 0, ""},
        {"   \r\n  ", 0, ""},
        {"\x1a"
         "12\r\n",
         0, ""},
        {"12\x1a"
         "34\r\n",
         12, ""},
        // The token is at most 32 characters: the 33rd belongs to the skipped rest.
        {std::string(31, '0') + "42\r\nNEXT", 4, "NEXT"},
    };
    for (const Case& c : cases) {
        Open(c.bytes);
        EXPECT_EQ(TextReadNumberToken(File), c.value) << testing::PrintToString(c.bytes);
        String line;
        TextReadLine(File, line);
        EXPECT_EQ(line, c.nextLine) << testing::PrintToString(c.bytes);
        TextClose(File);
    }
}

// --- Fatal errors go through the run time's end-of-program sequence.

void ReadToken() {
    TextOpen(File, "DATA.TXT");
    TextReadNumberToken(File);
}

TEST_F(TextFileTest, ATokenThatIsNoNumberIsAFatalError) {
    for (const char* bytes : {"abc\r\n", "12abc\r\n", "$\r\n", "-\r\n", "99999999999\r\n"}) {
        m_.AddFile("DATA.TXT", bytes);
        EXPECT_EQ(m_.Run(ReadToken), ErrorInvalidNumber) << testing::PrintToString(bytes);
        TextClose(File);
    }
    EXPECT_EQ(m_.ConsoleOutput().find("Runtime error 106"), 0u);
}

void ReadAllLines() {
    TextOpen(File, "DATA.TXT");
    while (!TextEof(File)) {
        String line;
        TextReadLine(File, line);
    }
    TextClose(File);
}

void ReadAllLinesWithDoorExit() {
    InstallDoorExit();
    ReadAllLines();
}

TEST_F(TextFileTest, AReadThatFailsAfterTheOpenIsAFatalError) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += "A LINE OF TEXT\r\n";
    m_.AddFile("DATA.TXT", bytes);
    EXPECT_EQ(m_.Run(ReadAllLines), 0);  // the file as a whole reads

    for (std::size_t failAfter : {std::size_t{0}, TextFile::BufferSize}) {
        m_.FailReadsAfter("DATA.TXT", failAfter);
        const std::size_t reported = m_.ConsoleOutput().size();
        EXPECT_EQ(m_.Run(ReadAllLines), ErrorDiskRead % 256);
        EXPECT_EQ(m_.ConsoleOutput().substr(reported), "Runtime error 100 at 0000:0000.\r\n");
        TextClose(File);

        // With the door's exit in the hook the same failure ends with 0 and no report.
        ResetProgramState();
        const std::size_t shown = m_.ConsoleOutput().size();
        EXPECT_EQ(m_.Run(ReadAllLinesWithDoorExit), 0);
        EXPECT_EQ(m_.ConsoleOutput().size(), shown);
        EXPECT_EQ(ExitHook, nullptr);
        TextClose(File);
    }
}

void EndTestOnUnopenedFile() {
    TextFile never;
    TextEof(never);
}

TEST_F(TextFileTest, AFileThatDidNotOpenIsAFatalErrorAtItsFirstUse) {
    EXPECT_EQ(m_.Run(EndTestOnUnopenedFile), ErrorFileNotOpen);
    EXPECT_EQ(m_.ConsoleOutput().find("Runtime error 103"), 0u);
}

}  // namespace
}  // namespace doortest
