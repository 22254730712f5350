// The door server for boards end to end: the built mervano-telnetd with --rlogin on loopback,
// the rlogin client of rsh-redone-client under a pseudo-terminal through a whole call, boards
// as their rlogin clients open the connection (tests/support/rlogin_board.h), one through an
// OpenSSH tunnel as the README has a board make it, and connections as an attacker would make
// them.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>
#include <tuple>

#include "support/e2e_door.h"
#include "support/gateway_fixture.h"
#include "support/openssh.h"
#include "support/readme_recipes.h"
#include "support/rlogin_board.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* RloginClient = "/usr/bin/rlogin";
const std::string IntroPrompt = "Type (Q)uit or Press ENTER To Continue -> ";
const std::string FirstPrompt = "(Q)uit Select Listing Number or Press ENTER to continue -> ";
const std::string ListingPause = "Press ENTER To Continue OR (Q) = QUIT -> ";
const std::string ListingEnd = "Press ENTER To Continue - >";
// A terminal's answers to the probe, its glyph written at the first column: one column moved
// (it decodes UTF-8), three (it shows each byte, code page 437).
constexpr const char* Utf8Answer = "\x1b[1;2R";
constexpr const char* CodePage437Answer = "\x1b[1;4R";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class ToolsTelnetdRlogin : public GatewayFixture {
  protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        // A door that shows its drop file and the board it was told of, then echoes.
        WriteScript(showDrop_, "cat DOOR.SYS\necho \"board=$MERVANO_BOARD.\"\nexec cat\n");
    }

    void StartServer(const std::vector<std::string>& options, const std::string& doorBinary = {},
                     const fs::path& doorDir = {}) {
        const std::string line = StartGateway(With({"--rlogin", "0"}, options),
                                              doorBinary.empty() ? showDrop_.string() : doorBinary,
                                              doorDir, "rlogin for boards on ");
        ASSERT_NE(line.find(" port "), std::string::npos) << AllLogged();
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(" port ") + 6)));
        telnetPort_ = ListeningPort(*std::find_if(log_.begin(), log_.end(), [](const auto& seen) {
            return seen.find("listening on ") != std::string::npos;
        }));
    }

    // A board's caller in the door: the handshake answered, the drop file shown.
    std::unique_ptr<RloginBoard> LinkIn(const std::string& serverUser,
                                        const char* source = "127.0.0.1") {
        auto board = std::make_unique<RloginBoard>();
        board->answerToCursor = CodePage437Answer;
        EXPECT_TRUE(board->Connect(port_, "127.0.0.1", source));
        board->Handshake("board-user", serverUser, "ansi/38400");
        EXPECT_TRUE(board->WaitFor("\r\n38400\r\n60\r\n", 5s)) << board->data << AllLogged();
        return board;
    }

    fs::path showDrop_ = dir_.Path() / "show-drop";
    std::uint16_t telnetPort_ = 0;
};

// rsh-redone's rlogin, as a person types into it: the door's banner, a menu page, a listing
// and out again, the window made larger on the way; the caller is the server user named
// with -l, the board's tag apart.
TEST_F(ToolsTelnetdRlogin, TheRloginClientMakesAWholeCall) {
    if (access(RloginClient, X_OK) != 0)
        GTEST_SKIP() << RloginClient << " missing (rsh-redone-client)";
    StartServer({}, MERVANO_DOOR_PATH, MERVANO_EXAMPLES_DIR);
    e2e::DoorProcess client(dir_.Path().string(),
                            {"/usr/bin/env", "TERM=ansi", RloginClient, "-p", std::to_string(port_),
                             "-l", "[XA]Ada", "127.0.0.1"},
                            e2e::DoorProcess::Wiring::Terminal, 25, 80);
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("Mervano Registry Version 2.0")) << client.Output();
    ASSERT_TRUE(client.WaitFor(IntroPrompt)) << client.Output();
    // No name was asked for. The terminal was asked how it shows the probe's glyph (a type
    // says nothing of that); nothing answers on this pseudo-terminal, so the type decided.
    EXPECT_EQ(client.Output().find("Your name"), std::string::npos);
    EXPECT_NE(client.Output().find("\x1b[6n"), std::string::npos);
    client.Send("\r");
    ASSERT_TRUE(client.WaitFor(FirstPrompt)) << client.Output();
    winsize larger{};
    larger.ws_row = 30;
    larger.ws_col = 100;
    ASSERT_EQ(ioctl(client.TerminalFd(), TIOCSWINSZ, &larger), 0);
    std::size_t at = client.Output().find(FirstPrompt) + FirstPrompt.size();
    client.Send("1\r");
    ASSERT_TRUE(client.WaitFor(ListingPause, at)) << client.Output().substr(at);
    EXPECT_NE(client.Output().find("ANCHOR DINER", at), std::string::npos);
    at = client.Output().find(ListingPause, at) + ListingPause.size();
    client.Send("\r");
    ASSERT_TRUE(client.WaitFor(ListingEnd, at)) << client.Output().substr(at);
    at = client.Output().find(ListingEnd, at) + ListingEnd.size();
    client.Send("\r");
    ASSERT_TRUE(client.WaitFor(FirstPrompt, at)) << client.Output().substr(at);
    client.Send("q\r");
    EXPECT_TRUE(e2e::CleanExit(client.Finish())) << client.Output();
    const std::string end = WaitLog("end node=1", 10s);
    for (const char* field :
         {" via=rlogin board=XA term=ansi size=100x30 charset=cp437 by=type ansi=yes",
          " how=quit door=0", " name=\"Ada\""}) {
        EXPECT_NE(end.find(field), std::string::npos) << field << " in " << end;
    }
}

// The README's chain script for WWIV, run as WWIV's STDIO exec mode runs a chain (on a terminal
// of its own) with the DOOR32.SYS it wrote: the caller is in the door under the handle.
TEST_F(ToolsTelnetdRlogin, TheWwivChainScriptLinksItsCallerIn) {
    if (access(RloginClient, X_OK) != 0)
        GTEST_SKIP() << RloginClient << " missing (rsh-redone-client)";
    StartServer({});
    const fs::path script = dir_.Path() / "mervano-rlogin.sh";
    WriteScript(script, Replaced(Replaced(RecipeBlock("wwiv-rlogin"), "#!/bin/sh\n", ""), "-p 5513",
                                 "-p " + std::to_string(port_)));
    const fs::path door32 = dir_.Path() / "door32.sys";
    WriteFile(door32,
              "2\r\n5\r\n38400\r\nWWIV 5.8\r\n1\r\nAda Lovelace\r\nAda\r\n10\r\n60\r\n1\r\n1\r\n");
    e2e::DoorProcess chain(dir_.Path().string(),
                           {"/usr/bin/env", "TERM=ansi", script.string(), door32.string()},
                           e2e::DoorProcess::Wiring::Terminal, 25, 80);
    ASSERT_TRUE(chain.WaitFor("Ada\r\n1\r\n38400\r\n60\r\nGR\r\n1\r\nboard=WW.")) << chain.Output();
    EXPECT_NE(WaitLog("door node=1", 5s).find("via=rlogin board=WW term=ansi"), std::string::npos)
        << AllLogged();
}

// What a board's handshake sends chooses the caller's name, the tag, ANSI, the character set
// and the speed, and the caller is in the door at once.
TEST_F(ToolsTelnetdRlogin, TheHandshakeMakesTheCall) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string serverUser;
        std::string terminal;
        std::string drop;  // what the stand-in door shows: DOOR.SYS, then the board
        std::string logged;
    };
    const Case cases[] = {
        {"a board's tag and name",
         {},
         "[XA]Ada",
         "ansi/9600",
         "Ada\r\n1\r\n9600\r\n60\r\nGR\r\n1\r\nboard=XA.\n",
         "via=rlogin board=XA term=ansi"},
        {"no tag, a terminal without ANSI, no speed",
         {},
         "Bob Smith",
         "dumb",
         "Bob Smith\r\n1\r\n38400\r\n60\r\nM\r\n1\r\nboard=.\n",
         "via=rlogin term=dumb"},
        {"a UTF-8 terminal: the name in UTF-8, shown back as sent",
         {},
         "[XA]Jos\xC3\xA9",
         "xterm-256color/115200",
         "Jos\xC3\xA9\r\n1\r\n65535\r\n60\r\nGR\r\n1\r\nboard=XA.\n",
         "charset=utf8"},
        {"a tag among those listed",
         {"--rlogin-tags", "YB,XA"},
         "[XA]Ada",
         "ansi",
         "Ada\r\n1\r\n38400\r\n60\r\nGR\r\n1\r\nboard=XA.\n",
         "board=XA"},
        {"no name: Guest", {}, "[XA]", "ansi", "Guest\r\n1\r\n38400\r\n60\r\nGR\r\n", "board=XA"},
        {"--ask-name does not ask a name the board gave",
         {"--ask-name"},
         "[XA]Ada",
         "ansi",
         "Ada\r\n1\r\n38400\r\n60\r\nGR\r\n",
         "board=XA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        StartServer(c.options);
        RloginBoard board;
        // The caller's terminal, behind the board, shows the probe as its type says.
        board.answerToCursor =
            c.terminal.rfind("xterm", 0) == 0 ? std::string(Utf8Answer) : CodePage437Answer;
        ASSERT_TRUE(board.Connect(port_));
        board.Handshake("client-user", c.serverUser, c.terminal);
        ASSERT_TRUE(board.WaitFor(c.drop, 5s)) << ::testing::PrintToString(board.data);
        // The handshake's NUL before anything else; the window size asked for apart.
        EXPECT_EQ(board.data.substr(0, 1), "\0"s);
        EXPECT_EQ(board.urgent, "\x80");
        EXPECT_NE(WaitLog(c.logged, 5s), "") << AllLogged();
        board.HangUp();
        EXPECT_NE(WaitLog("how=hang-up", 5s), "");
        server_.reset();
    }
    // A terminal whose type says nothing is asked, as a telnet caller's is.
    {
        log_.clear();
        StartServer({});
        RloginBoard board;
        ASSERT_TRUE(board.Connect(port_));
        board.Handshake("client-user", "[XA]Ada", "xtrn=WORDLE");
        ASSERT_TRUE(board.WaitFor("\x1b[6n", 5s)) << ::testing::PrintToString(board.data);
        // Three columns for the probe's glyph: a terminal that draws code page 437.
        board.Send("\x1b[1;4R");
        EXPECT_TRUE(board.WaitFor("Ada\r\n1\r\n38400\r\n60\r\nGR\r\n", 5s))
            << ::testing::PrintToString(board.data);
        EXPECT_NE(WaitLog("door node=1", 5s).find("term=xtrnWORDLE charset=cp437"),
                  std::string::npos)
            << AllLogged();
        server_.reset();
    }
    // A type that names ANSI says nothing of the charset: the terminal behind the board is
    // asked, and its answer wins over what the type would choose.
    for (const auto& [terminal, answer, charset] :
         {std::tuple{"ansi", Utf8Answer, "charset=utf8 by=probe"},
          std::tuple{"xterm", CodePage437Answer, "charset=cp437 by=probe"}}) {
        SCOPED_TRACE(terminal);
        log_.clear();
        StartServer({});
        RloginBoard board;
        board.answerToCursor = answer;
        ASSERT_TRUE(board.Connect(port_));
        board.Handshake("client-user", "[XA]Ada", terminal);
        ASSERT_TRUE(board.WaitFor("Ada\r\n1\r\n38400\r\n60\r\nGR\r\n", 5s))
            << ::testing::PrintToString(board.data);
        EXPECT_NE(WaitLog("door node=1", 5s).find(charset), std::string::npos) << AllLogged();
        server_.reset();
    }
    // With --ask-name and no name from the board, the name is asked for.
    log_.clear();
    StartServer({"--ask-name", "--ansi", "no"});
    RloginBoard board;
    ASSERT_TRUE(board.Connect(port_));
    board.Handshake("client-user", "[XA]", "ansi");
    EXPECT_TRUE(board.WaitFor("Your name: ", 5s)) << ::testing::PrintToString(board.data);
}

// The window size as the client sends it when asked and at each change, anywhere in the
// stream; the door never sees it, and the log's end line has the last.
TEST_F(ToolsTelnetdRlogin, TheWindowSizeIsReadAndCutOut) {
    StartServer({});
    auto board = LinkIn("[XA]Ada");
    const std::string size = RloginBoard::WindowSize(30, 100);
    // Split across two writes, between keys.
    board->Send("ab" + size.substr(0, 5));
    std::this_thread::sleep_for(100ms);
    board->Send(size.substr(5) + "cd\r");
    EXPECT_TRUE(board->WaitFor("abcd\r", 5s)) << ::testing::PrintToString(board->data);
    board->Send(RloginBoard::WindowSize(40, 132) + "\xFF\xFFsx\r");
    EXPECT_TRUE(board->WaitFor("\xFF\xFFsx\r", 5s)) << ::testing::PrintToString(board->data);
    board->HangUp();
    const std::string end = WaitLog("end node=1", 5s);
    EXPECT_NE(end.find(" size=132x40 "), std::string::npos) << end;
}

// A board elsewhere through an SSH tunnel to the gateway's machine, as ENiGMA's door server
// module links in: the handshake ENiGMA writes (no speed), the tag in the log and the door's
// environment. The tunnel is made with the README's authorized_keys line and sshd Match block,
// and each lets the board forward to the rlogin port and nowhere else.
TEST_F(ToolsTelnetdRlogin, ABoardThroughAnSshTunnel) {
    const std::string why = LocalSshd::CannotRun();
    if (!why.empty()) GTEST_SKIP() << "sshd cannot run here: " << why;
    const std::string keyBlock = RecipeBlock("rlogin-tunnel-key");
    const std::string keyLine = keyBlock.substr(0, keyBlock.find('\n'));
    const std::string matchBlock = RecipeBlock("rlogin-tunnel-match") + "\n";
    ASSERT_NE(keyLine.find(" ssh-ed25519 "), std::string::npos) << keyLine;
    ASSERT_NE(matchBlock.find("PermitOpen "), std::string::npos) << matchBlock;
    StartServer({});
    const std::string rlogin = "127.0.0.1:" + std::to_string(port_);
    struct Setup {
        const char* what;
        std::string options;
        std::string config;
    };
    const Setup setups[] = {
        {"authorized_keys",
         Replaced(keyLine.substr(0, keyLine.find(" ssh-ed25519 ")), "127.0.0.1:5513", rlogin), ""},
        {"Match block", "",
         Replaced(Replaced(matchBlock, "mervano-link", "USER"), "bbs.example.org:5513", rlogin)},
    };
    int round = 0;
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.what);
        LocalSshd sshd(dir_.Path() / ("ssh-" + std::to_string(round++)), setup.options,
                       setup.config);
        ASSERT_EQ(sshd.Fault(), "");
        const fs::path local = dir_.Path() / ("board-" + std::to_string(round) + ".sock");
        const fs::path elsewhere = dir_.Path() / ("stray-" + std::to_string(round) + ".sock");
        auto tunnel = sshd.Tunnel(local, rlogin);
        ASSERT_NE(tunnel, nullptr) << sshd.TunnelLog();
        RloginBoard board;
        ASSERT_TRUE(board.Connect(local)) << std::strerror(errno) << sshd.Said(*tunnel);
        board.Send("\0ada\0[EB]ada\0ansi\0"s);
        ASSERT_TRUE(board.WaitFor("ada\r\n1\r\n38400\r\n60\r\nGR\r\n", 10s))
            << ::testing::PrintToString(board.data) << AllLogged();
        EXPECT_TRUE(board.WaitFor("board=EB.\n", 5s));
        EXPECT_NE(WaitLog("door node=1 peer=127.0.0.1:", 5s).find("board=EB"), std::string::npos)
            << AllLogged();
        board.Send("through the tunnel\r");
        EXPECT_TRUE(board.WaitFor("through the tunnel\r", 5s));
        board.HangUp();
        EXPECT_NE(WaitLog("end node=1", 5s), "");

        // Anywhere else, the telnet port of the same gateway say, sshd refuses to go.
        auto wrong = sshd.Tunnel(elsewhere, "127.0.0.1:" + std::to_string(telnetPort_));
        ASSERT_NE(wrong, nullptr) << sshd.TunnelLog();
        RloginBoard stray;
        ASSERT_TRUE(stray.Connect(elsewhere));
        EXPECT_TRUE(stray.WaitClosed(5s));
        EXPECT_EQ(stray.data, "");
    }
    EXPECT_FALSE(ErrLineLogged(*server_, "via=telnet", 200ms, log_)) << AllLogged();
}

// Connections as an attacker would make them. For each: what it does and what must follow;
// and in every case another board's caller is served meanwhile, the gateway's memory stays
// bounded, and no door is left once the callers have gone.
TEST_F(ToolsTelnetdRlogin, HostileConnectionsAreBounded) {
    const std::string megabyte(1024 * 1024, 'x');
    // Refused: the connection closed with nothing sent, and the reason logged.
    const auto refused = [&](RloginBoard& attacker, const std::string& reason) {
        EXPECT_TRUE(attacker.WaitClosed(5s));
        EXPECT_EQ(attacker.data, "") << ::testing::PrintToString(attacker.data);
        EXPECT_EQ(attacker.urgent, "");
        EXPECT_NE(WaitLog(reason, 5s), "") << AllLogged();
    };
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* source;
        // Before the good caller links in, and after.
        std::function<void(RloginBoard&)> begin;
        std::function<void(RloginBoard&)> finish;
    };
    const Case cases[] = {
        {"no NULs",
         {},
         "127.0.0.7",
         [](RloginBoard& attacker) { attacker.Send("GET / HTTP/1.1\r\nHost: door\r\n\r\n"); },
         [&](RloginBoard& attacker) {
             refused(attacker, "refused peer=127.0.0.7:");
             EXPECT_TRUE(Logged("does not start with a NUL"));
         }},
        {"a 1 MB handshake",
         {},
         "127.0.0.7",
         [&](RloginBoard& attacker) { attacker.Send("\0"s + megabyte); },
         [&](RloginBoard& attacker) {
             refused(attacker, "the client user name is longer than 128 bytes");
         }},
        {"a handshake one byte a second",
         {},
         "127.0.0.7",
         [](RloginBoard& attacker) { attacker.Send("\0"s); },
         [&](RloginBoard& attacker) {
             const std::string rest = "c\0[XA]Slow Poke\0ansi\0"s;
             for (std::size_t i = 0; i < rest.size() && !attacker.closed; ++i) {
                 attacker.Send(rest.substr(i, 1));
                 attacker.ReadFor(1s);
             }
             refused(attacker, "no complete handshake within 10 s");
         }},
        {"an address not allowed",
         {"--rlogin-from", "127.0.0.9/32"},
         "127.0.0.7",
         [](RloginBoard& attacker) { attacker.Handshake("c", "[XA]Eve", "ansi"); },
         [&](RloginBoard& attacker) {
             refused(attacker, "refused peer=127.0.0.7:");
             EXPECT_TRUE(Logged("not an address --rlogin-from names"));
         }},
        {"a tag not listed",
         {"--rlogin-tags", "XA"},
         "127.0.0.7",
         [](RloginBoard& attacker) { attacker.Handshake("c", "[EVIL]Eve", "ansi"); },
         [&](RloginBoard& attacker) {
             refused(attacker, "board=EVIL (a tag --rlogin-tags does not list)");
         }},
        {"controls and escape sequences in the name",
         {},
         "127.0.0.7",
         [](RloginBoard& attacker) {
             attacker.Handshake("c", "[XA]\x1b[2J\x1b[31mEve\x07\x1b[0m\x01\rMallory", "ansi");
         },
         [&](RloginBoard& attacker) {
             EXPECT_TRUE(attacker.WaitFor("\0Eve\r\n1\r\n"s, 5s))
                 << ::testing::PrintToString(attacker.data);
             EXPECT_TRUE(Logged("door node="));
             attacker.HangUp();
             const std::string end = WaitLog("name=\"Eve\"", 5s);
             EXPECT_NE(end, "") << AllLogged();
             EXPECT_EQ(end.find('\x1b'), std::string::npos);
         }},
        {"a flood of window-size controls",
         {},
         "127.0.0.7",
         [](RloginBoard& attacker) {
             attacker.Handshake("c", "[XA]Flood", "ansi");
             ASSERT_TRUE(attacker.WaitFor("board=XA.\n", 5s));
         },
         [&](RloginBoard& attacker) {
             std::string flood;
             for (int i = 0; i < 1000; ++i) flood += RloginBoard::WindowSize(i % 900, 80);
             const std::size_t before = attacker.data.size();
             // Whole controls, as fast as the gateway takes them, for a second and a half.
             std::size_t sent = 0;
             for (const auto until = Clock::now() + 1500ms; Clock::now() < until;) {
                 attacker.Send(flood);
                 sent += flood.size();
             }
             EXPECT_GT(sent, 100 * flood.size());
             attacker.Send("ok\r");
             EXPECT_TRUE(attacker.WaitFor("ok\r", 5s));
             attacker.ReadFor(300ms);
             // Not a byte of the controls reached the door.
             EXPECT_EQ(attacker.data.substr(before), "ok\r");
         }},
    };
    for (const Case& hostile : cases) {
        SCOPED_TRACE(hostile.what);
        log_.clear();
        std::vector<std::string> options = {"--nodes", "4", "--per-address", "4", "--ansi", "no"};
        options.insert(options.end(), hostile.options.begin(), hostile.options.end());
        StartServer(options);
        RloginBoard attacker;
        attacker.receiveBuffer = 4096;
        ASSERT_TRUE(attacker.Connect(port_, "127.0.0.1", hostile.source));
        hostile.begin(attacker);
        // Another board's caller is served meanwhile.
        auto good = LinkIn("[XA]Good Caller", "127.0.0.9");
        good->Send("still here\r");
        EXPECT_TRUE(good->WaitFor("still here\r", 5s));
        hostile.finish(attacker);
        const long peakKb = ProcStatusKb(server_->Pid(), "VmHWM");
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 64 * 1024) << "the gateway's peak memory, kB";
        good->HangUp();
        attacker.HangUp();
        EXPECT_EQ(ChildrenLeft(server_->Pid(), 5s), "") << "doors left running";
        server_.reset();
    }
}

TEST_F(ToolsTelnetdRlogin, AWrongCommandLineSaysWhatIsWrong) {
    const Refusals cases = {
        {{"--rlogin", "65536", door_.string()}, "--rlogin takes PORT or ADDR:PORT"},
        {{"--rlogin", "localhost", door_.string()}, "--rlogin takes PORT or ADDR:PORT"},
        {{"--rlogin-from", "board.example.org", door_.string()}, "not a numeric address"},
        {{"--rlogin-from", "10.0.0.0/40", door_.string()}, "the prefix is 0 to 32"},
        {{"--rlogin-tags", "XA,,YB", door_.string()}, "each tag is 1 to 16 printable"},
        {{"--rlogin-tags", "[XA]", door_.string()}, "without brackets"},
        {{"--rlogin", "0", "--inetd", door_.string()}, "--rlogin and --inetd exclude each other"},
    };
    ExpectRefused(cases);
}

}  // namespace
}  // namespace toolstest
