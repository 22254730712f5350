// Escape sequences in what the door shows locally (a screen file, a listing line, the
// caller's name from the drop file) act on the emulated PC screen only: the sysop's
// terminal gets the painter's own sequences and the cells the screen holds, never the
// sequences themselves.
#include <gtest/gtest.h>

#include "support/e2e_door.h"
#include "support/terminal_view.h"

namespace e2e {
namespace {

const std::string Osc = "\x1b]0;owned title\x07";

std::string Glyph(char32_t c) {
    std::string s;
    TerminalView::AppendUtf8(s, c);
    return s;
}

TEST(EndToEndEscapes, SequencesInScreenListingAndNameNeverReachTheSysopsTerminal) {
    DoorDirectory dir;
    dir.Write("DOOR.SYS", DosText({"EVIL" + Osc + "NAME", "0", "2400", "30", "GR", "1"}));
    dir.Write("MERVANO.CNF", DosText({"1", "1", "ACME"}));
    dir.Write("MENU1.ANS", "Stale page text" + Osc + "\x1b[2J\x1b[1;1HFresh page text\r\n");
    dir.Write("MERVANO.AAA",
              "ACME           W" + Osc + "Acme listing\x1b[2J line\r\n" + "ACME           !\r\n");
    DoorProcess door(dir, DoorProcess::Wiring::Terminal);
    ASSERT_TRUE(door.WaitFor(IntroPrompt.substr(13, 20))) << door.Output();
    ASSERT_TRUE(door.WaitFor("\x1b[?25h", door.Output().find("->")));
    TerminalView view(25, 80);
    view.Feed(door.Output());
    // The name is written into video memory as it is: ESC shows as the PC's arrow glyph.
    const std::string intro = view.AllRows();
    EXPECT_NE(intro.find("EVIL" + Glyph(U'\u2190') + "]0;owned"), std::string::npos) << intro;

    const std::size_t beforeMenu = door.Output().size();
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor("Fresh")) << door.Output();
    ASSERT_TRUE(door.WaitFor("\x1b[?25h", door.Output().find("Fresh")));

    view.Feed(door.Output().substr(beforeMenu));
    const std::string menu = view.AllRows();
    // The ANSI driver of the PC screen acted on the clear: only what followed it shows.
    EXPECT_NE(menu.find("Fresh page text"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Stale page text"), std::string::npos) << menu;

    const std::size_t beforeListing = door.Output().size();
    door.Send("1\r");
    ASSERT_TRUE(door.WaitFor("line", beforeListing)) << door.Output().substr(beforeListing);
    ASSERT_TRUE(door.WaitFor("\x1b[?25h", door.Output().find("line", beforeListing)));
    view.Feed(door.Output().substr(beforeListing));
    const std::string listing = view.AllRows();
    EXPECT_NE(listing.find(" line"), std::string::npos) << listing;

    door.Send("\r");
    door.Send("\r");
    EXPECT_TRUE(CleanExit(door.Finish()));
    const std::string& out = door.Output();
    EXPECT_EQ(out.find("\x1b]"), std::string::npos) << "an OSC reached the terminal";
    EXPECT_EQ(out.find('\x07'), std::string::npos) << "a raw BEL reached the terminal";
    EXPECT_EQ(out.find("owned title\x1b"), std::string::npos);
    // Every sequence on the terminal is one the painter makes: CSI with digits, ';', '?'
    // and a final letter among H, J, K, m, h, l.
    for (std::size_t at = out.find('\x1b'); at != std::string::npos;
         at = out.find('\x1b', at + 1)) {
        ASSERT_LT(at + 1, out.size());
        ASSERT_EQ(out[at + 1], '[') << "at " << at;
        std::size_t end = at + 2;
        while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) ||
                                    out[end] == ';' || out[end] == '?'))
            ++end;
        ASSERT_LT(end, out.size());
        EXPECT_NE(std::string("HJKmhl").find(out[end]), std::string::npos)
            << "sequence " << out.substr(at + 1, end - at);
    }
}

}  // namespace
}  // namespace e2e
