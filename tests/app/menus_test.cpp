// The menu browser walked by a caller: page states, keys, listing numbers, lost carrier.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fossil.h"
#include "support/app_session.h"

namespace apptest {
namespace {

std::string MenuBody(int page) {
    return "page " + std::to_string(page) + " of the menus";
}

// What the caller sees right before typing, for a page in state S, F, M or L.
std::string PromptFor(char state) {
    switch (state) {
        case 'S':
            return TimeLine + SinglePrompt;
        case 'F':
            return TimeLine + FirstPrompt;
        case 'M':
            return MiddleLine + MiddlePrompt;
        default:
            return LastLine + LastPrompt;
    }
}

struct Step {
    char state;  // the page state the answer is typed in
    const char* answer;
};

// Runs a plain FOSSIL session through the menus with the given answers.
void Walk(Session& s, int pages, const std::vector<Step>& steps, bool withFiles = true) {
    s.m.AddFile("MERVANO.CNF", Config(3, pages, {}));
    if (withFiles)
        for (int page = 1; page <= 3; ++page)
            s.m.AddFile("MENU" + std::to_string(page) + ".ASC", DosText({MenuBody(page)}));
    s.Enter();
    for (const Step& step : steps)
        s.Expect(PromptFor(step.state)).Answer(std::string(step.answer) + "\r");
}

// The texts between before and after, in order, wherever both enclose a run of digits.
std::vector<std::string> NumberedTexts(const std::string& output, const std::string& before,
                                       const std::string& after) {
    std::vector<std::string> found;
    for (std::size_t at = output.find(before); at != std::string::npos;
         at = output.find(before, at + 1)) {
        std::size_t end = at + before.size();
        while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
        if (end > at + before.size() && output.compare(end, after.size(), after) == 0)
            found.push_back(output.substr(at + before.size(), end - at - before.size()));
    }
    return found;
}

std::vector<int> PagesShown(const std::string& output) {
    std::vector<int> pages;
    for (const std::string& n : NumberedTexts(output, "page ", " of the menus"))
        pages.push_back(std::stoi(n));
    return pages;
}

TEST(Menus, EachStateSendsItsPassExactly) {
    Session s(Mode::FossilPlain);
    Walk(s, 3, {{'F', ""}, {'M', ""}, {'L', "t"}, {'F', "q"}});
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    auto pass = [](int page, const std::string& line, const std::string& prompt,
                   const std::string& answer) {
        return "  \r\n" + PlainClear + MenuBody(page) + "\r\n  \r\n" + TimeLine + line + prompt +
               answer + "\r\n";
    };
    const std::string menus = pass(1, "", FirstPrompt, "") + pass(2, MiddleLine, MiddlePrompt, "") +
                              pass(3, LastLine, LastPrompt, "t") + pass(1, "", FirstPrompt, "q");
    const std::string intro = IntroPrompt + "\r\r\n";
    const std::size_t at = s.Output().find(intro);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(s.Output().substr(at + intro.size()), menus);
}

TEST(Menus, AnsiPassIsColouredAroundTheTimeLine) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(3, 2, {}));
    s.m.AddFile("MENU1.ANS", "\x1b[1;31mFIRST\r\n");
    s.m.AddFile("MENU1.ASC", "plain text, never shown\r\n");
    s.Enter().Expect(FirstPrompt).Answer("q\r");
    EXPECT_EQ(s.Run(), 0);
    const std::string expected = "  \r\n" + AnsiClear + "\x1b[1;31mFIRST\r\n" + "  \r\n" +
                                 Colour('G') + Colour('W') + TimeLine + Colour('G') + FirstPrompt +
                                 "q\r\n";
    ASSERT_GE(s.Output().size(), expected.size());
    EXPECT_EQ(s.Output().substr(s.Output().size() - expected.size()), expected);
}

TEST(Menus, WalksThroughThePages) {
    struct Case {
        const char* what;
        int pages;
        std::vector<Step> steps;
        std::vector<int> shown;
        int numbers;  // answers taken as a listing number
    } cases[] = {
        {"three pages, every key",
         3,
         {{'F', ""},
          {'M', "p"},
          {'F', ""},
          {'M', ""},
          {'L', "p"},
          {'M', ""},
          {'L', "t"},
          {'F', "t"},
          {'F', "p"},
          {'F', ""},
          {'M', "t"},
          {'M', "n"},
          {'M', "q"}},
         {1, 2, 1, 2, 3, 2, 3, 1, 1, 1, 2, 2, 2},
         4},
        {"Q on the last page is a number, N leaves",
         3,
         {{'F', ""}, {'M', ""}, {'L', "q"}, {'L', "N"}},
         {1, 2, 3, 3},
         1},
        {"Enter on the last page leaves", 3, {{'F', ""}, {'M', ""}, {'L', ""}}, {1, 2, 3}, 0},
        {"Q on the first page leaves", 3, {{'F', "Q"}}, {1}, 0},
        {"two pages: T and P both lead to page 1",
         2,
         {{'F', ""}, {'L', "t"}, {'F', ""}, {'L', "p"}, {'F', ""}, {'L', ""}},
         {1, 2, 1, 2, 1, 2},
         0},
        {"single page: letters are numbers, Enter leaves",
         1,
         {{'S', "q"}, {'S', "t"}, {'S', "p"}, {'S', "n"}, {'S', ""}},
         {1, 1, 1, 1, 1},
         4},
        {"no pages configured: one page", 0, {{'S', "q"}, {'S', ""}}, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(Mode::FossilPlain);
        Walk(s, c.pages, c.steps);
        EXPECT_EQ(s.Run(), 0);
        EXPECT_TRUE(s.m.ScriptDone());
        EXPECT_EQ(PagesShown(s.Output()), c.shown);
        EXPECT_EQ(Count(s.Output(), "MERVANO. IS Non-existent\r\n"), c.numbers);
        auto inState = [&c](char state) {
            return static_cast<int>(
                std::count_if(c.steps.begin(), c.steps.end(),
                              [state](const Step& st) { return st.state == state; }));
        };
        EXPECT_EQ(Count(s.Output(), MiddleLine), inState('M'));
        EXPECT_EQ(Count(s.Output(), LastLine), inState('L'));
        // Leaving the menus ends the door at once.
        const Step& last = c.steps.back();
        EXPECT_TRUE(s.Output().ends_with(PromptFor(last.state) + last.answer + "\r\n"));
        EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
    }
}

TEST(Menus, PagesAboveNinetyNineKeepTheirOwnFileNames) {
    Session s(Mode::FossilPlain);
    std::vector<Step> steps = {{'F', ""}};
    for (int page = 2; page <= 100; ++page) steps.push_back({'M', ""});
    steps.push_back({'L', ""});
    Walk(s, 101, steps, false);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    const std::vector<std::string> reported =
        NumberedTexts(s.Output(), "MENU", ".ASC Non-existent");
    ASSERT_EQ(reported.size(), 101u);
    for (std::size_t page = 1; page <= 101; ++page)
        EXPECT_EQ(reported[page - 1], std::to_string(page));
    // Each missing page costs its 3-second wait.
    EXPECT_GE(s.m.ElapsedSinceStart(), 101 * 3000);
}

TEST(Menus, NumbersPickListingsAndReturnToTheSamePage) {
    Session s(Mode::FossilPlain);
    std::string config = DosText({"3", "2", "Acme"});
    for (int n = 2; n <= 11; ++n) config += "\r\n";
    config += DosText({"Apex"});
    s.m.AddFile("MERVANO.CNF", config);
    s.m.AddFile("MENU2.ASC", DosText({MenuBody(2)}));
    s.m.AddFile("MERVANO.AAA",
                DosText({ListingLine("Acme", ' ', "Acme Anvils"),
                         ListingLine("Apex", ' ', "Apex Pianos"), ListingLine("Apex", '!', "")}));
    s.Enter().Expect(FirstPrompt).Answer("\r");
    struct Pick {
        const char* answer;
        const char* shown;
    } picks[] = {{"12", "Apex Pianos"},
                 {"1;x", "Acme Anvils"},
                 {" 12", "Apex Pianos"},
                 {"0012", "Acme Anvils"},  // cut to "001"
                 {"0", "MERVANO. IS Non-existent"},
                 {"256", "MERVANO. IS Non-existent"},
                 {"-1", "MERVANO. IS Non-existent"},
                 {"999", "MERVANO. IS Non-existent"},
                 {"$FF", "MERVANO. IS Non-existent"},
                 {"abc", "MERVANO. IS Non-existent"},
                 {"2", "MERVANO. IS Non-existent"}};  // an empty entry
    for (const Pick& p : picks) {
        s.Expect(PromptFor('L')).Answer(std::string(p.answer) + "\r").Expect(p.shown);
        if (p.shown[0] == 'A') s.Expect(EndPrompt).Answer("\r");
    }
    s.Expect(PromptFor('L')).Answer("\r");
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    // Page 2 when first reached, and again after every listing number.
    EXPECT_EQ(PagesShown(s.Output()), std::vector<int>(1 + std::size(picks), 2));
    EXPECT_EQ(Count(s.Output(), "Apex Pianos"), 2);
    EXPECT_EQ(Count(s.Output(), "Acme Anvils"), 2);
    EXPECT_EQ(Count(s.Output(), "MERVANO. IS Non-existent"), 7);
}

TEST(Menus, LostCarrierRunsOutThroughThePagesToTheEnd) {
    Session s(Mode::FossilPlain);
    Walk(s, 3, {});
    s.Expect(FirstPrompt).m.DropCarrier();
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    const std::string& out = s.Output();
    // The later pages are passed without their files, and the Last state leaves.
    EXPECT_EQ(PagesShown(out), std::vector<int>{1});
    EXPECT_NE(out.find(MiddleLine + MiddlePrompt), std::string::npos);
    EXPECT_TRUE(out.ends_with(LastLine + LastPrompt + "\r\n"));
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

TEST(Menus, LostCarrierSkipsTheMissingFileWaitsOnTheWayOut) {
    Session s(Mode::FossilPlain);
    Walk(s, 60, {}, false);
    s.Expect(FirstPrompt).m.DropCarrier();
    const std::int64_t before = s.m.Now();
    EXPECT_EQ(s.Run(), 0);
    // Each page still reports its missing file, but nobody is there to read it.
    EXPECT_EQ(Count(s.Output(), " Non-existent\r\n"), 60);
    EXPECT_LT(s.m.Now() - before, 3 * sim::Second + 60 * sim::Second / 10);
    EXPECT_TRUE(s.Output().ends_with(LastLine + LastPrompt + "\r\n"));
}

TEST(Menus, MissingMenuFileIsReportedAndThePromptFollows) {
    Session s(Mode::FossilAnsi);
    s.m.AddFile("MERVANO.CNF", Config(3, 1, {}));
    s.m.AddFile("MENU1.ASC", "only the plain screen\r\n");
    s.Enter().Expect(SinglePrompt).Answer("\r");
    EXPECT_EQ(s.Run(), 0);
    EXPECT_NE(s.Output().find("  \r\nMENU1.ANS Non-existent\r\n  \r\n"), std::string::npos);
    EXPECT_EQ(s.Output().find("only the plain screen"), std::string::npos);
}

}  // namespace
}  // namespace apptest
