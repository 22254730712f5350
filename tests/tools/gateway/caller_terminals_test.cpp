// Callers' terminals as they are, through the built gateway and the door itself: terminals
// that decode UTF-8 and terminals that show single bytes, each answering the cursor position
// report as it would and naming itself truly or not; a terminal whose own default colours
// are black on white; netcat on a terminal whose tty echoes what the terminal answers. What
// counts is what each shows.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <regex>
#include <sstream>
#include <string_view>

#include "base/cp437.h"
#include "support/gateway_fixture.h"
#include "support/telnet_client.h"
#include "support/terminal_view.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Decoding = e2e::TerminalView::Decoding;
using Defaults = e2e::TerminalView::Defaults;

constexpr const char* IntroPrompt = "Press ENTER To Continue -> ";
constexpr const char* MenuPrompt = "Press ENTER to continue -> ";
constexpr const char* Title = "Mervano Registry Version 2.0";

// A caller: a telnet client whose screen is a terminal of the given kind, which answers what
// the terminal answers; or, with `echoAnswers`, netcat on a cooked tty: no telnet, and what
// the terminal answers is echoed back onto its screen by the tty ("^[[1;2R") instead of sent.
class Caller {
  public:
    Caller(std::string type, Decoding decoding, Defaults defaults = Defaults::LightOnDark,
           bool echoAnswers = false)
        : client_(std::move(type), 80, 25),
          view_(25, 80, decoding, defaults),
          echoAnswers_(echoAnswers) {
        client_.answers = !echoAnswers;
    }

    bool Connect(std::uint16_t port) { return client_.Connect(port); }
    void HangUp() { client_.HangUp(); }
    // How the gateway's log names this caller: "peer=127.0.0.1:40022 via=telnet".
    std::string Peer() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(client_.Socket(), reinterpret_cast<sockaddr*>(&address), &length);
        return "peer=127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + " via=telnet";
    }
    void Type(const std::string& keys) {
        if (echoAnswers_) {
            client_.SendRaw(keys);
        } else {
            client_.Type(keys);
        }
    }
    // Reads, shows and answers until the screen holds `text` (or `limit` passes).
    bool WaitShown(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!Shows(text) && !client_.closed && Clock::now() < deadline) {
            client_.ReadFor(20ms);
            view_.Feed(client_.data.substr(fed_));
            fed_ = client_.data.size();
            const std::string answers = view_.TakeAnswers();
            if (answers.empty()) continue;
            if (!echoAnswers_) {
                client_.Type(answers);
                continue;
            }
            std::string echo;
            for (const char c : answers)
                echo += c == '\x1b' ? std::string("^[") : std::string(1, c);
            view_.Feed(echo);
        }
        return Shows(text);
    }
    bool Shows(const std::string& text) const {
        return view_.AllRows().find(text) != std::string::npos;
    }
    const e2e::TerminalView& View() const { return view_; }
    std::string Screen() const { return view_.AllRows(); }

  private:
    TelnetClient client_;
    e2e::TerminalView view_;
    bool echoAnswers_;
    std::size_t fed_ = 0;
};

// A line of a screen file as code page 437 bytes on the screen: the colour sequences out.
std::string Drawn(const std::string& line) {
    return std::regex_replace(line, std::regex("\x1b\\[[0-9;]*m"), "");
}

// ... and as a code page 437 terminal shows it, each byte its glyph.
std::string Shown(const std::string& drawn) {
    std::string shown;
    for (const char c : drawn) base::AppendCp437AsUtf8(shown, static_cast<std::uint8_t>(c));
    return shown;
}

// The column where ASCII `text` is shown on `row`, or -1.
int ColumnOf(const e2e::TerminalView& view, int row, std::string_view text) {
    for (int column = 0; column + static_cast<int>(text.size()) <= 80; ++column) {
        bool match = true;
        for (std::size_t i = 0; i < text.size() && match; ++i) {
            match =
                view.CharAt(row, column + static_cast<int>(i)) == static_cast<char32_t>(text[i]);
        }
        if (match) return column;
    }
    return -1;
}

std::string RowTrimmed(const e2e::TerminalView& view, int row) {
    std::string text = view.Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

class ToolsGatewayTerminals : public GatewayFixture {
  protected:
    void StartServer(const std::vector<std::string>& options) {
        const std::string line =
            StartGateway(With({"--nodes", "6", "--per-address", "6"}, options), MERVANO_DOOR_PATH,
                         MERVANO_EXAMPLES_DIR, "listening on ");
        port_ = ListeningPort(line);
        ASSERT_NE(port_, 0) << line;
    }
};

// Each terminal gets the charset it shows, whatever it calls itself, and shows the banner and
// the first menu page as drawn. xterm in an 8-bit locale has none of code page 437's glyphs
// above 127: it draws the boxes with its line-drawing set, single lines for double.
TEST_F(ToolsGatewayTerminals, EachGetsTheCharsetItShowsAndTheBoxesAsDrawn) {
    StartServer({});
    struct Case {
        const char* what;
        const char* type;
        Decoding decoding;
        const char* logged;
        bool glyphs;  // the terminal has code page 437's glyphs: every cell as drawn
    };
    const Case cases[] = {
        {"xterm decoding UTF-8", "xterm", Decoding::Utf8, "charset=utf8 by=probe", true},
        {"PuTTY named ansi, decoding UTF-8", "ansi", Decoding::Utf8, "charset=utf8 by=probe", true},
        {"PuTTY named xterm, translating code page 437", "xterm", Decoding::Cp437Cells,
         "charset=cp437 by=probe", true},
        {"a BBS terminal", "syncterm", Decoding::Cp437Cells, "charset=cp437 by=probe", true},
        {"xterm in an 8-bit locale", "xterm", Decoding::EightBit, "charset=latin1 by=probe", false},
    };
    std::vector<std::string> menu;  // the first menu page's lines, drawn
    {
        std::istringstream file(ReadFile(fs::path(MERVANO_EXAMPLES_DIR) / "MENU1.ANS"));
        for (std::string line; std::getline(file, line, '\n');) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            menu.push_back(Drawn(line));
        }
    }
    const auto line = [](const char* left, const char* rule, int width, const char* right) {
        std::string text = left;
        for (int i = 0; i < width; ++i) text += rule;
        return text + right;
    };
    const std::string bannerTop = std::string(8, ' ') + line("\u2552", "\u2550", 59, "\u2555");
    const std::string singleTop = std::string(8, ' ') + line("\u250C", "\u2500", 59, "\u2510");
    const std::string menuTop = line("\u250C", "\u2500", 75, "\u2510");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Caller caller(c.type, c.decoding);
        ASSERT_TRUE(caller.Connect(port_));
        ASSERT_TRUE(caller.WaitShown(IntroPrompt, 10s)) << caller.Screen();
        const std::string peer = caller.Peer();
        const e2e::TerminalView& view = caller.View();
        // The door's clear leaves its line end: the drawing starts on the second row.
        EXPECT_EQ(ColumnOf(view, 2, Title), 8 + 1 + 15) << caller.Screen();
        EXPECT_EQ(RowTrimmed(view, 1), c.glyphs ? bannerTop : singleTop) << caller.Screen();
        caller.Type("\r");
        ASSERT_TRUE(caller.WaitShown(MenuPrompt, 10s)) << caller.Screen();
        if (!c.glyphs) {
            EXPECT_EQ(RowTrimmed(view, 1), menuTop) << caller.Screen();
            EXPECT_EQ(view.CharAt(7, 0), U'\u2502') << caller.Screen();
        }
        for (int drawnLine = 0; drawnLine < 16; ++drawnLine) {
            const std::string& drawn = menu[static_cast<std::size_t>(drawnLine)];
            const int row = drawnLine + 1;
            if (c.glyphs) {
                EXPECT_EQ(RowTrimmed(view, row), Shown(drawn)) << "row " << row << "\n"
                                                               << caller.Screen();
            }
            // One cell a character: every word of the page where it was drawn.
            const std::size_t word = drawn.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            if (word == std::string::npos) continue;
            const std::string text = drawn.substr(word, drawn.find(' ', word) - word);
            EXPECT_EQ(ColumnOf(view, row, text), static_cast<int>(word))
                << "row " << row << ": " << text << "\n"
                << caller.Screen();
        }
        // How it was found, and what the terminal called itself, as the call's end line has
        // it: a terminal may answer the cursor position before it names itself (PuTTY does),
        // and then the door's line comes before the name.
        caller.HangUp();
        const std::string end = WaitLog(" duration=");
        EXPECT_NE(end.find(peer + " term=" + c.type + " size=80x25 " + c.logged + " ansi=yes"),
                  std::string::npos)
            << AllLogged();
    }
}

// The cells of a terminal whose own default colours are black on white that show those
// defaults (white behind the cell, or a glyph in black): counted, the first few named. White
// the door asked for (a bright white block) is as drawn.
std::string WhiteCells(const e2e::TerminalView& view, int& count) {
    std::string where;
    count = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // Reverse video shows the foreground behind the cell.
            const bool reverse = view.Reverse(row, column);
            const int background =
                reverse ? view.Foreground(row, column) : view.Background(row, column);
            const int foreground =
                reverse ? view.Background(row, column) : view.Foreground(row, column);
            const bool shown = view.CharAt(row, column) != U' ';
            if (background != -1 && !(shown && foreground == -1)) continue;
            if (++count <= 5) {
                where += " (" + std::to_string(row) + "," + std::to_string(column) + ": bg " +
                         std::to_string(background) + ")";
            }
        }
    }
    return where;
}

// On a terminal whose own defaults are black on white (xterm's), nothing of the door shows
// white: not the cells it drew, nor the gaps it skipped, nor the cells its clears left.
TEST_F(ToolsGatewayTerminals, ALightTerminalShowsThePcsBlackAndGrey) {
    StartServer({});
    for (const Decoding decoding : {Decoding::Utf8, Decoding::EightBit}) {
        SCOPED_TRACE(decoding == Decoding::Utf8 ? "decoding UTF-8" : "in an 8-bit locale");
        Caller caller("xterm", decoding, Defaults::BlackOnWhite);
        ASSERT_TRUE(caller.Connect(port_));
        int white = 0;
        ASSERT_TRUE(caller.WaitShown(IntroPrompt, 10s)) << caller.Screen();
        std::string where = WhiteCells(caller.View(), white);
        EXPECT_EQ(white, 0) << "the banner and introduction:" << where << "\n" << caller.Screen();
        caller.Type("\r");
        ASSERT_TRUE(caller.WaitShown(MenuPrompt, 10s)) << caller.Screen();
        where = WhiteCells(caller.View(), white);
        EXPECT_EQ(white, 0) << "the first menu page:" << where << "\n" << caller.Screen();
    }
}

// netcat on a cooked tty: the terminal answers the cursor position request, the tty echoes
// the answer onto the screen as "^[[2;2R" and keeps it from the gateway. Nothing of the probe
// is left to see when the name is asked.
TEST_F(ToolsGatewayTerminals, NetcatIsLeftNoTraceOfTheProbe) {
    StartServer({"--ask-name"});
    Caller netcat("", Decoding::Utf8, Defaults::LightOnDark, true);
    ASSERT_TRUE(netcat.Connect(port_));
    ASSERT_TRUE(netcat.WaitShown("^[[", 5s)) << "the stand-in echoes the answer\n"
                                             << netcat.Screen();
    ASSERT_TRUE(netcat.WaitShown("Your name: ", 5s)) << netcat.Screen();
    const VTermPos cursor = netcat.View().Cursor();
    EXPECT_EQ(RowTrimmed(netcat.View(), cursor.row), "Your name:") << netcat.Screen();
    std::string others;
    for (int row = 0; row < 25; ++row) {
        if (row != cursor.row) others += RowTrimmed(netcat.View(), row);
    }
    EXPECT_EQ(others, "") << netcat.Screen();
    netcat.Type("Nc\n");
    EXPECT_TRUE(Logged(netcat.Peer() + " term=- charset=cp437 by=type ansi=no"));
}

}  // namespace
}  // namespace toolstest
