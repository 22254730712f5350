// The listing viewer, reached as a caller reaches it: listing 1 picked on a single menu page.
#include "app/listing.h"

#include <gtest/gtest.h>

#include "door/drop_files.h"
#include "platform/fossil.h"
#include "support/app_session.h"

namespace apptest {
namespace {

// Configures listing 1 as name, with its listing file, and picks it from the menu.
void PickListing(Session& s, const std::string& name, const std::string& file) {
    s.m.AddFile("MERVANO.CNF", Config(1, 1, {name}));
    if (!name.empty()) s.m.AddFile("MERVANO." + std::string(3, name[0]), file);
    s.Enter().Expect(SinglePrompt).Answer("1\r");
}

// Leaves the menus once the viewer is done.
void Leave(Session& s) {
    s.Expect(SinglePrompt).Answer("\r");
}

// What the viewer sent, from the browser's screen clear to the menu page that follows.
std::string ListingPart(const Session& s) {
    const std::string& out = s.Output();
    const std::string pick = SinglePrompt + "1\r\n";
    const std::size_t from = out.find(pick);
    if (from == std::string::npos) return "(no pick)";
    const std::size_t start = from + pick.size();
    const std::size_t end = out.find("  \r\nMENU1.A", start);
    return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> Numbered(const std::string& key, int from, int to) {
    std::vector<std::string> lines;
    for (int n = from; n <= to; ++n) {
        const std::string number = (n < 10 ? "L0" : "L") + std::to_string(n);
        lines.push_back(ListingLine(key, ' ', number));
    }
    return lines;
}

std::string Sent(int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n) text += (n < 10 ? "L0" : "L") + std::to_string(n) + "\r\n";
    return text;
}

const std::string Closing = TimeLine + EndPrompt + "\r\r\n";
const std::string Pause = "  \r\n" + TimeLine + PausePrompt;

TEST(Listing, ShowsOnlyTheWantedListingInColourUpToItsEnd) {
    Session s(Mode::FossilAnsi);
    PickListing(
        s, "ACME",
        DosText({ListingLine("ACME", 'Y', "Acme Widgets"),
                 ListingLine("BOLT", 'G', "Bolt Hardware"),
                 ListingLine("ACME", ' ', "12 Main Street"),
                 ListingLine("ACME", '*', "hidden by the marker"), ListingLine("ACME", '!', "end"),
                 ListingLine("ACME", 'Y', "after the end")}));
    s.Expect(EndPrompt).Answer("\r");
    Leave(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    const std::string w = Colour('W');
    EXPECT_EQ(ListingPart(s), AnsiClear + Colour('Y') + w + Colour('Y') + "Acme Widgets\r\n" + w +
                                  "12 Main Street\r\n" + w + "    \r\n" + w + "  \r\n" +
                                  Colour('Y') + TimeLine + Colour('G') + EndPrompt + "\r\r\n");
}

TEST(Listing, MarkersAndKeys) {
    const std::string w = Colour('W');
    struct Case {
        const char* what;
        std::string name;
        std::string line;
        std::string sent;  // between the browser's yellow and the closing steps
    } cases[] = {
        {"yellow", "ACME", ListingLine("ACME", 'Y', "text"), w + Colour('Y') + "text\r\n"},
        {"blue", "ACME", ListingLine("ACME", 'B', "text"), w + Colour('B') + "text\r\n"},
        {"red", "ACME", ListingLine("ACME", 'R', "text"), w + Colour('R') + "text\r\n"},
        {"lower-case y is plain", "ACME", ListingLine("ACME", 'y', "text"), w + "text\r\n"},
        {"blank marker", "ACME", ListingLine("ACME", ' ', "text"), w + "text\r\n"},
        {"other marker", "ACME", ListingLine("ACME", '#', "text"), w + "text\r\n"},
        {"star", "ACME", ListingLine("ACME", '*', "any text"), w + "    \r\n"},
        {"dash shows nothing", "ACME", ListingLine("ACME", '-', "any text"), w},
        {"ten characters: no marker, no text", "ACME", "ACME      ", w + "\r\n"},
        {"marker and no text", "ACME", ListingLine("ACME", 'G', ""), w + Colour('G') + "\r\n"},
        {"text cut at column 79", "ACME", ListingLine("ACME", ' ', Repeat('x', 70)),
         w + Repeat('x', 63) + "\r\n"},
        {"sixteen-character key compared as fourteen", "ACMEWIDGETSCOR", "ACMEWIDGETSCORPX Widgets",
         w + " Widgets\r\n"},
        {"case matters", "Acme", ListingLine("ACME", 'Y', "text"), ""},
        {"no blank, no key", "ACME", "ACME", ""},
        {"leading blank, no key", "ACME", " ACME          Ytext", ""},
        {"longer key", "ACME", ListingLine("ACMES", 'Y', "text"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s(Mode::FossilAnsi);
        PickListing(s, c.name, DosText({c.line}));
        s.Expect(EndPrompt).Answer("\r");
        Leave(s);
        EXPECT_EQ(s.Run(), 0);
        EXPECT_TRUE(s.m.ScriptDone());
        EXPECT_EQ(ListingPart(s), AnsiClear + Colour('Y') + c.sent + Colour('Y') + TimeLine +
                                      Colour('G') + EndPrompt + "\r\r\n");
    }
}

TEST(Listing, SixteenLinesAndTheEndMarkerPauseOnce) {
    std::vector<std::string> lines = Numbered("ACME", 1, 8);
    lines.push_back(ListingLine("BOLT", ' ', "not counted"));
    for (const std::string& line : Numbered("ACME", 9, 16)) lines.push_back(line);
    lines.push_back(ListingLine("ACME", '!', ""));
    Session s(Mode::FossilPlain);
    PickListing(s, "ACME", DosText(lines));
    s.Expect(PausePrompt).Answer("\r").Expect(EndPrompt).Answer("\r");
    Leave(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    EXPECT_EQ(ListingPart(s),
              PlainClear + Sent(1, 16) + Pause + "\r\r\n" + PlainClear + "  \r\n" + Closing);
}

TEST(Listing, SeventeenLinesWithoutEndMarker) {
    Session s(Mode::FossilPlain);
    PickListing(s, "ACME", DosText(Numbered("ACME", 1, 17)));
    s.Expect(PausePrompt).Answer("\r").Expect(EndPrompt).Answer("\r");
    Leave(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    EXPECT_EQ(ListingPart(s),
              PlainClear + Sent(1, 16) + Pause + "\r\r\n" + PlainClear + "L17\r\n" + Closing);
}

TEST(Listing, DashLinesCountTowardTheScreen) {
    std::vector<std::string> lines = Numbered("ACME", 1, 15);
    lines.push_back(ListingLine("ACME", '-', "counted, not shown"));
    lines.push_back(ListingLine("ACME", ' ', "L17"));
    Session s(Mode::FossilPlain);
    PickListing(s, "ACME", DosText(lines));
    s.Expect(PausePrompt).Answer("\r").Expect(EndPrompt).Answer("\r");
    Leave(s);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(ListingPart(s),
              PlainClear + Sent(1, 15) + Pause + "\r\r\n" + PlainClear + "L17\r\n" + Closing);
}

TEST(Listing, OtherKeysAskAgainAndQuitSkipsTheLastPrompt) {
    for (const char* quit : {"q", "Q"}) {
        SCOPED_TRACE(quit);
        Session s(Mode::FossilPlain);
        PickListing(s, "ACME", DosText(Numbered("ACME", 1, 20)));
        s.Expect(PausePrompt).Answer("x").Expect(PausePrompt).Answer(quit);
        Leave(s);
        EXPECT_EQ(s.Run(), 0);
        EXPECT_TRUE(s.m.ScriptDone());
        EXPECT_EQ(ListingPart(s), PlainClear + Sent(1, 16) + Pause + "x\r\n" + TimeLine +
                                      PausePrompt + quit + "\r\n" + TimeLine);
    }
}

TEST(Listing, MissingFileAndMissingListing) {
    {
        Session s(Mode::FossilPlain);
        s.m.AddFile("MERVANO.CNF", Config(1, 1, {"ZEBRA"}));
        s.Enter().Expect(SinglePrompt).Answer("1\r");
        Leave(s);
        EXPECT_EQ(s.Run(), 0);
        EXPECT_TRUE(s.m.ScriptDone());
        EXPECT_EQ(ListingPart(s),
                  PlainClear + PlainClear + "  \r\nMERVANO.ZZZ IS Non-existent\r\n");
    }
    {
        Session s(Mode::FossilAnsi);
        PickListing(s, "ACME", DosText({ListingLine("BOLT", 'Y', "Bolt")}));
        s.Expect(EndPrompt).Answer("\r");
        Leave(s);
        EXPECT_EQ(s.Run(), 0);
        EXPECT_EQ(ListingPart(s), AnsiClear + Colour('Y') + Colour('Y') + TimeLine + Colour('G') +
                                      EndPrompt + "\r\r\n");
    }
}

sim::SimMachine* Machine = nullptr;
std::int64_t Before = 0;
std::int64_t After = 0;

TEST(Listing, MissingFileWaitsTwoSeconds) {
    Session s(Mode::FossilPlain);
    Machine = &s.m;
    s.m.Run([] {
        ReadDoorSys();
        Before = Machine->Now();
        ShowListing("MERVANO.ZZZ", "ZEBRA");
        After = Machine->Now();
    });
    EXPECT_EQ(After - Before, 2000);
    EXPECT_EQ(s.Output(), PlainClear + "  \r\nMERVANO.ZZZ IS Non-existent\r\n");
}

TEST(Listing, LostCarrierInsideTheListingStopsAtOnce) {
    Session s(Mode::FossilAnsi);
    PickListing(s, "ACME", DosText(Numbered("ACME", 1, 10)));
    s.Expect("L05\r\n").m.DropCarrier();
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    const std::string out = s.Output();
    EXPECT_EQ(out.find("L06"), std::string::npos);
    EXPECT_EQ(out.find(EndPrompt), std::string::npos);
    // The menu page comes back and its prompt answers Enter: the door ends.
    EXPECT_TRUE(out.ends_with(SinglePrompt + "\r\n"));
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

TEST(Listing, LostCarrierAtAPauseShowsOneMoreLine) {
    Session s(Mode::FossilPlain);
    PickListing(s, "ACME", DosText(Numbered("ACME", 1, 20)));
    s.Expect(PausePrompt).m.DropCarrier();
    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.m.ScriptDone());
    EXPECT_EQ(ListingPart(s), PlainClear + Sent(1, 16) + Pause + "\r\r\n" + PlainClear + "L17\r\n");
    EXPECT_EQ(s.Output().find("L18"), std::string::npos);
    EXPECT_TRUE(s.Output().ends_with(SinglePrompt + "\r\n"));
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

TEST(Listing, ReadErrorEndsTheDoorQuietly) {
    Session s(Mode::FossilPlain);
    std::vector<std::string> lines;
    lines.reserve(301);
    for (int n = 0; n < 300; ++n) lines.push_back(ListingLine("BOLT", ' ', "filler line"));
    lines.push_back(ListingLine("ACME", ' ', "beyond the failing read"));
    PickListing(s, "ACME", DosText(lines));
    s.m.FailReadsAfter("MERVANO.AAA", 8192);
    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Output().find("beyond the failing read"), std::string::npos);
    EXPECT_EQ(s.Output().find(EndPrompt), std::string::npos);
    EXPECT_EQ(s.m.ConsoleOutput().find("Runtime error"), std::string::npos);
    EXPECT_GE(s.m.CountFossilCalls(FossilDeinitialise), 1);
}

}  // namespace
}  // namespace apptest
