// The line editor and the prompts: the automatic line end, echo and masking, the bell,
// the answer's cut at ";" and maxLen, single-key prompts, and a carrier lost mid-line.
#include "console/line_input.h"

#include <gtest/gtest.h>

#include "support/console_fixture.h"

namespace consoletest {
namespace {

std::string Text(const String& s) {
    return std::string(s.View());
}

TEST(EditLine, StopRuleNearTheRightMargin) {
    // Each case types one line's worth and then "c\r"; the second line read shows where
    // the first one stopped.
    const std::string a68 = Repeat('a', 68);
    const struct {
        const char* name;
        std::string typed;
        std::string line;
        std::string second;
    } cases[] = {
        {"blank at 69 ends", a68 + " ", a68 + " ", "c"},
        {"blank at 70 ends", a68 + "b ", a68 + "b ", "c"},
        {"blank at 72 ends", Repeat('a', 71) + " ", Repeat('a', 71) + " ", "c"},
        {"72 without a blank ends", Repeat('a', 72), Repeat('a', 72), "c"},
        {"blank at 68 goes on", Repeat('a', 67) + " b\r", Repeat('a', 67) + " b", "c"},
        {"blank at 1 goes on", " x\r", " x", "c"},
        {"blank early, 72 ends", Repeat(' ', 40) + Repeat('b', 32),
         Repeat(' ', 40) + Repeat('b', 32), "c"},
        {"backspace at 70 goes on", Repeat('a', 70) + "\x08\r", Repeat('a', 69), "c"},
        {"backspace to 68, blank ends", Repeat('a', 69) + "\x08 ", a68 + " ", "c"},
        {"Enter at once", "\r", "", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Door d(Path::Local);
        d.Keys(c.typed + "c\r");
        std::string line, second;
        d.Run([&] {
            line = Text(EditLine(true));
            second = Text(EditLine(true));
        });
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(second, c.second);
    }
}

TEST(EditLine, SixtyEightAndABlankEchoAndEndTheLine) {
    for (Path path : {Path::Fossil, Path::Local}) {
        SCOPED_TRACE(PathName(path));
        Door d(path);
        d.Keys(Repeat('w', 68) + " ");
        std::string line;
        d.Run([&] { line = Text(EditLine(true)); });
        EXPECT_EQ(line.size(), 69u);
        EXPECT_EQ(d.Shown(), Repeat('w', 68) + " \r\n");
    }
}

TEST(EditLine, BackspaceEditsAndIsSilentOnAnEmptyLine) {
    const struct {
        const char* typed;
        bool echo;
        const char* line;
        const char* shown;
    } cases[] = {{"ab\x08"
                  "c\r",
                  true, "ac",
                  "ab\x08 \x08"
                  "c\r\n"},
                 {"ab\x08"
                  "c\r",
                  false, "ac", "**\x08 \x08*\r\n"},
                 {"\x08\x08x\r", true, "x", "x\r\n"},
                 {"x\x08\x08\x7f\r", true, "", "x\x08 \x08\r\n"},
                 {"Pw{~\r", false, "Pw{~", "****\r\n"}};
    for (Path path : {Path::Fossil, Path::Local}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(PathName(path)) + ", " + c.typed);
            Door d(path);
            d.Keys(c.typed);
            std::string line;
            d.Run([&] { line = Text(EditLine(c.echo)); });
            // '{' and '~' are skipped by the UART path's key routine before the editor.
            std::string expectedLine = c.line;
            std::string expectedShown = c.shown;
            if (path == Path::Local && expectedLine == "Pw{~") {
                expectedLine = "Pw";
                expectedShown = "**\r\n";
            }
            EXPECT_EQ(line, expectedLine);
            EXPECT_EQ(d.Shown(), expectedShown);
        }
    }
}

TEST(EditLine, ControlKeysRingTheBellExceptInALocalRun) {
    {
        Door d(Path::Fossil);
        d.Keys("a\x01\x03\x1b\tb\r");
        std::string line;
        d.Run([&] { line = Text(EditLine(true)); });
        EXPECT_EQ(line, "ab");
        EXPECT_EQ(d.m.LineOutput(),
                  "a\x07\x07\x07\x07"
                  "b\r\n");
    }
    {
        Door d(Path::Local);
        d.Keys("a\x01\x1b\tb\r");
        std::string line;
        d.Run([&] { line = Text(EditLine(true)); });
        EXPECT_EQ(line, "ab");
        EXPECT_EQ(d.m.ConsoleOutput(), "ab\r\n");  // no bell on any channel
        EXPECT_EQ(d.m.Screen().bells, 0);
    }
}

TEST(EditLine, CarrierLostMidLineKeepsWhatWasTyped) {
    Door d(Path::Fossil);
    d.m.Type("ab").Expect("ab").DropCarrier();
    std::string line;
    d.Run([&] { line = Text(EditLine(true)); });
    EXPECT_TRUE(d.RanToEnd());
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(d.m.LineOutput(), "ab\r\n");
}

TEST(PromptLine, AnswerIsCutAtTheFirstSemicolonAndAtMaxLen) {
    const struct {
        const char* typed;
        int maxLen;
        const char* answer;
    } cases[] = {
        {"12;X\r", 3, "12"},  {"1234\r", 3, "123"}, {";5\r", 3, ""},
        {"\r", 3, ""},        {"123\r", 3, "123"},  {"1;2;3\r", 3, "1"},
        {"abc;\r", 3, "abc"}, {"\r", 1, "\r"},      {"yes\r", 1, "y"},
        {";\r", 1, ";"},      {"q\r", 1, "q"},      {"abc\r", 0, ""},
        {"abc\r", -1, ""},    {"abc\r", -300, ""},  {"hello world\r", 80, "hello world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " maxLen " + std::to_string(c.maxLen));
        Door d(Path::Local);
        d.Keys(c.typed);
        std::string answer;
        d.Run([&] { answer = Text(PromptLine("Choice? ", c.maxLen, true)); });
        EXPECT_EQ(answer, c.answer);
        std::string typed = c.typed;
        typed.pop_back();  // the Enter
        EXPECT_EQ(d.Shown(), "Choice? " + typed + "\r\n");
    }
}

TEST(PromptLine, NothingTypedAheadCarriesOver) {
    Door d(Path::Local);
    d.Keys("1234;99\r7\r");
    std::string first, second;
    d.Run([&] {
        first = Text(PromptLine("> ", 3, true));
        second = Text(PromptLine("> ", 3, true));
    });
    EXPECT_EQ(first, "123");
    EXPECT_EQ(second, "7");
}

TEST(PromptLine, LongPromptIsCutToEightyAndEchoCanBeOff) {
    Door d(Path::Fossil);
    d.Keys("pw\r");
    std::string answer;
    const std::string prompt = Repeat('-', 79) + "=+++";
    d.Run([&] { answer = Text(PromptLine(String(prompt), 10, false)); });
    EXPECT_EQ(answer, "pw");
    EXPECT_EQ(d.m.LineOutput(), Repeat('-', 79) + "=**\r\n");
}

TEST(PromptKey, AnswersUpperCasedInBothKeyModes) {
    const std::string p = "Continue? ";
    const struct {
        bool hotKeys;
        const char* typed;
        int key;
        std::string shown;
    } cases[] = {
        {true, "y", 'Y', p + "y\r\n"},          {true, "\r", 13, p + "\r\r\n"},
        {true, "Q", 'Q', p + "Q\r\n"},          {true, "7", '7', p + "7\r\n"},
        {true, "\x7f", 8, p + "\x08 \x08\r\n"}, {false, "y\r", 'Y', p + "y\r\n"},
        {false, "\r", 13, p + "\r\n"},          {false, "yes\r", 'Y', p + "yes\r\n"},
        {false, "\x08q\r", 'Q', p + "q\r\n"},
    };
    for (Path path : {Path::Fossil, Path::Local}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(PathName(path)) + (c.hotKeys ? ", hot keys, " : ", line, ") +
                         c.typed);
            Door d(path);
            DoorInfo.HotKeys = c.hotKeys;
            d.Keys(c.typed);
            int key = -1;
            d.Run([&] { key = PromptKey(String(p)); });
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(d.Shown(), c.shown);
        }
    }
}

TEST(PromptKey, LostCarrierAnswersEnter) {
    for (bool hotKeys : {true, false}) {
        SCOPED_TRACE(hotKeys);
        Door d(Path::Fossil);
        DoorInfo.HotKeys = hotKeys;
        d.m.Expect("? ").DropCarrier();
        int key = -1;
        d.Run([&] { key = PromptKey("? "); });
        EXPECT_EQ(key, 13);
        EXPECT_EQ(d.m.LineOutput(), hotKeys ? "? \r\r\n" : "? \r\n");
    }
}

TEST(UpperString, OnlyLettersAToZChange) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"q", "Q"},
        {"az", "AZ"},
        {"09 !;@[`{~", "09 !;@[`{~"},
        {"\x84\x94\xE1\x81\xA4", "\x84\x94\xE1\x81\xA4"},
        {"Mixed Case", "MIXED CASE"},
        {"", ""},
        {Repeat('b', 100), Repeat('B', 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        sim::SimMachine m;
        EXPECT_EQ(Text(UpperString(String(c.in))), c.out);
    }
}

}  // namespace
}  // namespace consoletest
