// The title banner, the introduction and the start-up order, seen from the caller's side.
#include <gtest/gtest.h>

#include "platform/fossil.h"
#include "support/app_session.h"

namespace apptest {
namespace {

const std::string Block = "\xDD \xDC \xDC \xDC \xDE";
const std::string Maker = "Mervano Door Works  ";
const std::string Rights = "Copyright 1994 All Rights Reserved";
const std::string Title = "Mervano Registry Version 2.0";

std::vector<std::string> PlainBanner() {
    const std::string m = Repeat(' ', 8);
    return {
        m + "\xD5" + Repeat('\xCD', 59) + "\xB8",
        m + "\xB3" + Repeat(' ', 14) + Title + Repeat(' ', 17) + "\xB3",
        m + "\xB3 " + Block + Repeat(' ', 9) + Maker + Repeat(' ', 10) + Block + " \xB3",
        m + "\xB3 " + Repeat('\xDB', 9) + "   " + Rights + "  " + Repeat('\xDB', 9) + " \xB3",
        m + "\xD4" + Repeat('\xCD', 59) + "\xBE",
    };
}

std::vector<std::string> AnsiBanner() {
    return {
        Repeat(' ', 8) + "\x1b[0;1;34;40m\xD5" + Repeat('\xCD', 59) + "\xB8",
        Repeat(' ', 8) + "\xB3\x1b[15C\x1b[33m" + Title + "\x1b[15C\x1b[34m \xB3",
        "\x1b[8C\xB3 \x1b[36m" + Block + "\x1b[9C" + Maker + "\x1b[10C" + Block + " \x1b[34m\xB3",
        "\x1b[8C\xB3 \x1b[36m" + Repeat('\xDB', 9) + "   \x1b[37m" + Rights + "  \x1b[36m" +
            Repeat('\xDB', 9) + "\x1b[34m \xB3",
        "\x1b[8C\xD4" + Repeat('\xCD', 59) + "\xBE",
    };
}

std::string Introduction(const std::string& countText) {
    return DosText({"    ", "             This program  will attempt  to  provide  information",
                    "             on  local  businesses  and  their products/services.",
                    "             If  you  want  to copy this information, please turn",
                    "             your capture on.  Please upload information you have.",
                    "             (" + countText + " current listings)", "   "}) +
           Repeat(' ', 13) + TimeLine;
}

// The five banner lines as the caller received them, right after the screen clear.
std::vector<std::string> ReceivedBanner(const std::string& output, const std::string& clear) {
    std::vector<std::string> lines;
    std::size_t at = output.find(clear);
    if (at == std::string::npos) return lines;
    at += clear.size();
    for (int i = 0; i < 5; ++i) {
        const std::size_t end = output.find("\r\n", at);
        if (end == std::string::npos) break;
        lines.push_back(output.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(TitleScreen, PlainSessionIsExactAndHasNoEscapeByte) {
    Session s(Mode::FossilPlain);
    s.m.AddFile("MERVANO.CNF", Config(42, 1, {"ACME"}));
    s.Expect(IntroPrompt).Answer("q");
    EXPECT_EQ(s.Run(), 0);

    const std::string expected =
        PlainClear + DosText(PlainBanner()) + Introduction("42") + IntroPrompt + "q\r\n";
    EXPECT_EQ(s.Output(), expected);
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos);
    const std::vector<std::string> banner = ReceivedBanner(s.Output(), PlainClear);
    ASSERT_EQ(banner.size(), 5u);
    for (const std::string& line : banner) EXPECT_EQ(line.size(), 69u);
    // Box from column 9 to 69, title at 24 to 51, maker at 29 to 48, rights at 23 to 56.
    EXPECT_EQ(banner[1].find(Title), 23u);
    EXPECT_EQ(banner[2].find(Maker), 28u);
    EXPECT_EQ(banner[3].find(Rights), 22u);
    EXPECT_EQ(banner[0][8], '\xD5');
    EXPECT_EQ(banner[4][68], '\xBE');
}

TEST(TitleScreen, AnsiSessionIsExact) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(7, 1, {}));
    s.Expect(IntroPrompt).Answer("Q");
    EXPECT_EQ(s.Run(), 0);

    const std::string expected = AnsiClear + DosText(AnsiBanner()) + Colour('Y') +
                                 Introduction("7") + Colour('G') + IntroPrompt + "Q\r\n";
    EXPECT_EQ(s.Output(), expected);
    const std::vector<std::string> banner = ReceivedBanner(s.Output(), AnsiClear);
    ASSERT_EQ(banner.size(), 5u);
    const std::size_t lengths[] = {81, 59, 65, 85, 65};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(banner[i].size(), lengths[i]) << "line " << i + 1;
}

TEST(TitleScreen, CountLineShowsTheListingCount) {
    struct Case {
        const char* countLine;
        const char* countText;
        std::size_t lineLength;
    } cases[] = {{"0", "0", 33}, {"255", "255", 35}, {"$FF", "255", 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countLine);
        Session s(Mode::FossilPlain);
        s.m.AddFile("MERVANO.CNF", DosText({c.countLine, "1"}));
        s.Expect(IntroPrompt).Answer("q");
        EXPECT_EQ(s.Run(), 0);
        const std::string before = "information you have.\r\n";
        const std::size_t at = s.Output().find(before);
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = at + before.size();
        const std::string line = s.Output().substr(from, s.Output().find("\r\n", from) - from);
        EXPECT_EQ(line, Repeat(' ', 13) + "(" + c.countText + " current listings)");
        EXPECT_EQ(line.size(), c.lineLength);
    }
}

TEST(Introduction, OnlyQuitLeavesBeforeTheMenus) {
    struct Case {
        const char* key;
        bool quits;
    } cases[] = {{"q", true}, {"Q", true}, {"x", false}, {"7", false}, {"\r", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Session s(Mode::FossilPlain);
        s.m.AddFile("MERVANO.CNF", Config(1, 1, {}));
        s.Expect(IntroPrompt).Answer(c.key);
        if (!c.quits) s.Expect(SinglePrompt).Answer("\r");
        EXPECT_EQ(s.Run(), 0);
        EXPECT_TRUE(s.m.ScriptDone());
        const bool menus = s.Output().find("MENU1.ASC Non-existent") != std::string::npos;
        EXPECT_EQ(menus, !c.quits);
        // The door ends at once: the port is released and nothing follows the last prompt.
        EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
        const std::string tail = c.quits ? IntroPrompt + c.key + "\r\n" : SinglePrompt + "\r\n";
        ASSERT_GE(s.Output().size(), tail.size());
        EXPECT_EQ(s.Output().substr(s.Output().size() - tail.size()), tail);
    }
}

TEST(TitleScreen, LocalRunShowsEverythingLocallyAndNothingOnAPort) {
    Session s(Mode::LocalAnsi);
    sim::SimLine& idle = s.m.AttachFossilCaller(0);  // a driver is there, but port 0 is local
    s.m.AddFile("MERVANO.CNF", Config(3, 1, {}));
    s.Expect(IntroPrompt).Answer("q");
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    EXPECT_TRUE(idle.output.empty());
    EXPECT_EQ(s.m.CountFossilCalls(FossilTransmit), 0);
    EXPECT_NE(s.m.ConsoleOutput(ConsoleChannel::Dos).find(DosText(AnsiBanner())),
              std::string::npos);
}

TEST(TitleScreen, NoCarrierEndsTheDoorBeforeAnythingIsShown) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(3, 1, {}));
    s.m.Caller(0).SetCarrier(false);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Output(), "");
    EXPECT_EQ(s.m.ConsoleOutput(), "");
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

TEST(TitleScreen, CarrierLostDuringTheBannerEndsAfterItsFifthLine) {
    Session s(Mode::FossilPlain);
    s.m.AddFile("MERVANO.CNF", Config(3, 1, {}));
    s.Expect(Title).m.DropCarrier();
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Output(), PlainClear + DosText(PlainBanner()));
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

TEST(TitleScreen, MissingConfigurationIsReportedLocallyOnly) {
    Session s(Mode::FossilAnsi);
    EXPECT_EQ(s.Run(), 0);
    // The caller has the banner and nothing more; the sysop has the message, no line end.
    EXPECT_EQ(s.Output(), AnsiClear + DosText(AnsiBanner()));
    EXPECT_EQ(s.m.ConsoleOutput(ConsoleChannel::Crt), "MERVANO.CNF IS MISSING!");
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

}  // namespace
}  // namespace apptest
