// Whole calls through mervano-launch under stand-in boards that do what the real ones do,
// from their documentation: ENiGMA's abracadabra (a pseudo-terminal and DOOR32.SYS with
// handle -1, its 52-line DOOR.SYS, DORINFOx.DEF, and io: socket listening for the door),
// Synchronet (standard I/O and GAP DOOR.SYS), Mystic (DOOR32.SYS in temp<node>, handle 1),
// WWIV (its DOOR.SYS and its DOOR32.SYS with comm type 0, time left in seconds; the door on
// a terminal, connecting back to a port it listens on, or on its telnet socket handed down)
// and Talisman (a script given the node). Every command line is the README's recipe for
// that board.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "support/readme_recipes.h"
#include "support/tool_runs.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string IntroPrompt = "Type (Q)uit or Press ENTER To Continue -> ";
const std::string FirstPrompt = "(Q)uit Select Listing Number or Press ENTER to continue -> ";
const std::string OtherPagePrompt = "\nSelect Listing Number or Press ENTER to";
const std::string ListingEnd = "Press ENTER To Continue - >";
const std::string ListingPause = "Press ENTER To Continue OR (Q) = QUIT -> ";

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if ((c == ' ' || c == ',') && !quoted) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::string RestOfLine(const std::string& block, const std::string& key) {
    const std::size_t at = block.find(key);
    if (at == std::string::npos) return {};
    const std::size_t end = block.find('\n', at);
    std::string rest = block.substr(at + key.size(), end - at - key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':')) rest.erase(0, 1);
    return rest;
}

// The command line a recipe gives the board, as the board would start it.
std::vector<std::string> RecipeCommand(const std::string& name) {
    const std::string block = RecipeBlock(name);
    if (block.find("cmd:") != std::string::npos) {
        std::vector<std::string> args = {RestOfLine(block, "cmd:")};
        std::string list = RestOfLine(block, "args:");
        list = list.substr(list.find('[') + 1, list.rfind(']') - list.find('[') - 1);
        for (const std::string& arg : Words(list)) args.push_back(arg);
        return args;
    }
    for (const char* key : {"Command Line", "Data", "Filename"}) {
        const std::string line = RestOfLine(block, key);
        if (!line.empty()) return Words(line);
    }
    std::vector<std::string> words = Words(RestOfLine(block, "exec"));
    return words;
}

// The recipe's command line on this machine: the build's launcher, the test's directories,
// and the board's placeholders filled in.
std::vector<std::string> Filled(std::vector<std::string> args,
                                const std::vector<std::pair<std::string, std::string>>& fill) {
    for (std::string& arg : args) {
        for (const auto& [from, to] : fill) {
            for (std::size_t at = arg.find(from); at != std::string::npos;
                 at = arg.find(from, at + to.size()))
                arg.replace(at, from.size(), to);
        }
    }
    return args;
}

std::string Door32(const std::string& commType, const std::string& handle) {
    return commType + "\r\n" + handle +
           "\r\n38400\r\nHarbor Light BBS\r\n12\r\nMargaret Ostrowski\r\nMaggie\r\n50\r\n45\r\n1"
           "\r\n1\r\n";
}

// The caller's side of a whole call, whatever carries it.
class Caller {
  public:
    explicit Caller(int fd) : fd_(fd) {}
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until `text` has come after `from`; false after a generous wait.
    bool WaitFor(const std::string& text, std::size_t from = 0) {
        const auto deadline = Clock::now() + 20s;
        while (seen_.find(text, from) == std::string::npos) {
            if (Clock::now() > deadline || !ReadSome(100ms)) {
                if (Clock::now() > deadline || closed_) return false;
            }
        }
        return true;
    }
    void ReadFor(std::chrono::milliseconds span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until && !closed_) ReadSome(20ms);
    }
    const std::string& Seen() const { return seen_; }

  private:
    bool ReadSome(std::chrono::milliseconds within) {
        pollfd pfd{fd_, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(within.count())) <= 0) return false;
        char buffer[8192];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        seen_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    std::string seen_;
    bool closed_ = false;
};

// The call every board's caller makes: into the menus, listing 1, back, and out.
void MakeTheCall(Caller& caller, const std::string& enter) {
    ASSERT_TRUE(caller.WaitFor(IntroPrompt)) << caller.Seen();
    caller.Send(enter);
    ASSERT_TRUE(caller.WaitFor(FirstPrompt)) << caller.Seen();
    std::size_t at = caller.Seen().find(FirstPrompt) + FirstPrompt.size();
    caller.Send("1" + enter);
    // Listing 1 pauses after each sixteen lines, and ends with its own prompt.
    ASSERT_TRUE(caller.WaitFor(ListingPause, at)) << caller.Seen().substr(at);
    EXPECT_NE(caller.Seen().find("ANCHOR DINER", at), std::string::npos);
    at = caller.Seen().find(ListingPause, at) + ListingPause.size();
    caller.Send(enter);
    ASSERT_TRUE(caller.WaitFor(ListingEnd, at)) << caller.Seen().substr(at);
    at = caller.Seen().find(ListingEnd, at) + ListingEnd.size();
    caller.Send(enter);
    ASSERT_TRUE(caller.WaitFor(FirstPrompt, at)) << caller.Seen().substr(at);
    caller.Send("q" + enter);
}

class BoardCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door_);
        for (const auto& entry : fs::directory_iterator(MERVANO_EXAMPLES_DIR)) {
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), door_ / entry.path().filename());
        }
        fs::create_directories(board_);
    }

    // The recipe's placeholders that are the same for every board.
    std::vector<std::pair<std::string, std::string>> Common() const {
        return {{"/usr/local/bin/mervano-launch", MERVANO_LAUNCH_PATH},
                {"/bbs/doors/mervano", door_.string()}};
    }

    // Runs `args` as a board that gives the door a pseudo-terminal of its own (forkpty); the
    // caller is on its master side. Returns the launcher's exit code.
    int OnAPseudoTerminal(const std::vector<std::string>& args, const std::string& enter) {
        int master = -1;
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        argv.reserve(copy.size() + 1);
        for (auto& arg : copy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            execv(argv[0], argv.data());
            _exit(126);
        }
        Caller caller(master);
        MakeTheCall(caller, enter);
        const int code = Reap(pid);
        caller.ReadFor(50ms);
        seen_ = caller.Seen();
        close(master);
        return code;
    }

    // Starts `args` as a board starts a socket door: standard input/output on /dev/null, and
    // `handed`, when given, as descriptor `as`; standard error `errFd` when given.
    static pid_t Spawn(std::vector<std::string> args, int handed = -1, int as = -1,
                       int errFd = -1) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // dup2 onto itself would leave close-on-exec set.
            if (handed >= 0 && handed == as) fcntl(as, F_SETFD, 0);
            if (handed >= 0 && handed != as) dup2(handed, as);
            if (errFd >= 0) dup2(errFd, STDERR_FILENO);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(126);
        }
        return pid;
    }

    // Runs `args` as a board that listens on `listener` for its door to connect back (the
    // caller on that connection makes the call); the launcher's exit code, -1 when the door
    // never connected.
    int ConnectingBack(const std::vector<std::string>& args, int listener) {
        const pid_t pid = Spawn(args);
        pollfd pfd{listener, POLLIN, 0};
        const int line =
            poll(&pfd, 1, 20000) == 1 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (line < 0) {
            kill(pid, SIGKILL);
            Reap(pid);
            return -1;
        }
        Caller caller(line);
        MakeTheCall(caller, "\r");
        const int code = Reap(pid);
        seen_ = caller.Seen();
        close(line);
        return code;
    }

    static int Reap(pid_t pid) {
        const auto deadline = Clock::now() + 20s;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    TempDir dir_;
    fs::path door_ = dir_.Path() / "door";
    fs::path board_ = dir_.Path() / "board";
    std::string seen_;
};

TEST_F(BoardCalls, EnigmaOnAPseudoTerminalWithEachDropFile) {
    struct Case {
        const char* recipe;
        fs::path source;  // the drop file as the board writes it
        const char* name;
    } cases[] = {
        {"enigma-stdio-door32", "DOOR32.SYS", "Margaret Ostrowski"},
        {"enigma-stdio-door", "DOOR.SYS", "Margaret Ostrowski"},
        {"enigma-stdio-dorinfo", "DORINFO1.DEF", "MARGARET OSTROWSKI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        const fs::path drop = board_ / "node1" / c.source;
        fs::create_directories(drop.parent_path());
        fs::copy_file(fs::path(MERVANO_EXAMPLES_DIR) / "dropfiles" / "board" / c.source, drop,
                      fs::copy_options::overwrite_existing);
        auto fill = Common();
        fill.push_back({"{dropFilePath}", drop.string()});
        const std::vector<std::string> args = Filled(RecipeCommand(c.recipe), fill);
        ASSERT_EQ(args.size(), 3u) << RecipeBlock(c.recipe);
        EXPECT_EQ(OnAPseudoTerminal(args, "\r"), 0) << seen_;
        EXPECT_EQ(ReadFile(door_ / "node1" / "DOOR.SYS"),
                  std::string(c.name) + "\r\n1\r\n38400\r\n45\r\nGR\r\n1\r\n");
        fs::remove(drop);
    }
}

TEST_F(BoardCalls, SynchronetStandardMysticAndTalisman) {
    const fs::path examples = fs::path(MERVANO_EXAMPLES_DIR) / "dropfiles" / "board";
    // Synchronet: GAP DOOR.SYS in the node directory, %f its path.
    fs::create_directories(board_ / "node1");
    fs::copy_file(examples / "DOOR.SYS", board_ / "node1" / "DOOR.SYS");
    // Mystic: DOOR32.SYS in temp<node>, its handle standard output.
    fs::create_directories(board_ / "temp1");
    WriteFile(board_ / "temp1" / "DOOR32.SYS", Door32("2", "1"));
    // Talisman: temp/<node> under its directory.
    fs::create_directories(board_ / "temp" / "1");
    fs::copy_file(examples / "DOOR32.SYS", board_ / "temp" / "1" / "door32.sys");
    struct Case {
        const char* recipe;
        std::vector<std::pair<std::string, std::string>> fill;
    } cases[] = {
        {"synchronet-standard", {{"%f", (board_ / "node1" / "DOOR.SYS").string()}}},
        {"mystic", {{"/mystic/temp%N", (board_ / "temp1").string()}}},
        {"talisman", {{"/bbs/temp/$1", (board_ / "temp" / "1").string()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        auto fill = c.fill;
        for (const auto& common : Common()) fill.push_back(common);
        const std::vector<std::string> args = Filled(RecipeCommand(c.recipe), fill);
        ASSERT_EQ(args.size(), 3u) << RecipeBlock(c.recipe);
        EXPECT_EQ(OnAPseudoTerminal(args, "\r"), 0) << seen_;
        EXPECT_NE(ReadFile(door_ / "node1" / "DOOR.SYS").find("\r\n1\r\n38400\r\n45\r\nGR\r\n"),
                  std::string::npos);
    }
}

// ENiGMA's io: socket listens on {srvPort}; the door connects back and the board relays the
// caller, whose telnet the board speaks itself.
TEST_F(BoardCalls, EnigmaSocketListensForTheDoor) {
    std::uint16_t port = 0;
    const int listener = ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", "-1"));
    auto fill = Common();
    fill.push_back({"{srvPort}", std::to_string(port)});
    fill.push_back({"{dropFilePath}", (board_ / "DOOR32.SYS").string()});
    const std::vector<std::string> args = Filled(RecipeCommand("enigma-socket"), fill);
    ASSERT_EQ(args.size(), 5u) << RecipeBlock("enigma-socket");
    EXPECT_EQ(ConnectingBack(args, listener), 0) << seen_;
    close(listener);
}

// WWIV on Linux writes its drop files into the instance's temp directory: a DOOR.SYS with the
// caller's minutes, and a DOOR32.SYS with comm type 0 whatever the line, the handle of the
// socket it hands down (4), and the time left in seconds on line 9.
struct WwivDropFiles {
    fs::path doorSys;
    fs::path door32Sys;
};

WwivDropFiles WriteWwivDropFiles(const fs::path& temp) {
    fs::create_directories(temp);
    std::string doorSys = "COM1:\r\n38400\r\n8\r\n1\r\n38400\r\n";
    for (int line = 6; line <= 52; ++line) {
        doorSys += line == 10   ? "Margaret Ostrowski\r\n"
                   : line == 19 ? "58\r\n"
                   : line == 20 ? "GR\r\n"
                                : "Y\r\n";
    }
    WriteFile(temp / "door.sys", doorSys);
    WriteFile(temp / "door32.sys",
              "0\r\n4\r\n38400\r\nWWIV 5.9\r\n1\r\nMargaret Ostrowski\r\nMaggie\r\n50\r\n3480"
              "\r\n1\r\n1\r\n");
    return {temp / "door.sys", temp / "door32.sys"};
}

// WWIV's two exec modes the README gives: "STDIO", a terminal of WWIV's own around the door,
// and "Listen Socket Port", WWIV listening on %Z for the door to connect back. Both read its
// DOOR.SYS, so the caller's minutes are minutes.
TEST_F(BoardCalls, WwivOnStandardIoAndOnAListenSocketPort) {
    const WwivDropFiles drop = WriteWwivDropFiles(board_ / "e" / "1" / "temp");
    for (const char* recipe : {"wwiv-stdio", "wwiv-socket"}) {
        SCOPED_TRACE(recipe);
        const std::string block = RecipeBlock(recipe);
        const std::string mode = RestOfLine(block, "Exec Mode");
        auto fill = Common();
        fill.push_back({"%R", drop.doorSys.string()});
        if (mode == "STDIO") {
            const std::vector<std::string> args = Filled(RecipeCommand(recipe), fill);
            ASSERT_EQ(args.size(), 3u) << block;
            EXPECT_EQ(OnAPseudoTerminal(args, "\r"), 0) << seen_;
        } else {
            ASSERT_EQ(mode, "Listen Socket Port") << block;
            std::uint16_t port = 0;
            const int listener = ListenOnLoopback(port);
            ASSERT_GE(listener, 0);
            fill.push_back({"%Z", std::to_string(port)});
            const std::vector<std::string> args = Filled(RecipeCommand(recipe), fill);
            ASSERT_EQ(args.size(), 5u) << block;
            EXPECT_EQ(ConnectingBack(args, listener), 0) << seen_;
            close(listener);
        }
        EXPECT_EQ(ReadFile(door_ / "node1" / "DOOR.SYS"),
                  "Margaret Ostrowski\r\n1\r\n38400\r\n58\r\nGR\r\n1\r\n");
    }
}

// WWIV's "DOOR32 (Socket)" mode hands the caller's socket down as descriptor 4, naming it in
// a DOOR32.SYS of comm type 0; the caller is a telnet client, and the launcher takes the socket
// as the telnet line it is, its telnet layer between. The recipe's command with %E for %R.
TEST_F(BoardCalls, WwivDoor32SocketModeHandsItsTelnetSocketDown) {
    // A byte 0xFF the door sends, in listing 1.
    std::string listing = ReadFile(door_ / "MERVANO.AAA");
    const std::size_t at = listing.find("Family Restaurant");
    ASSERT_NE(at, std::string::npos);
    listing[at + 6] = '\xFF';
    WriteFile(door_ / "MERVANO.AAA", listing);

    const WwivDropFiles drop = WriteWwivDropFiles(board_ / "e" / "1" / "temp");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    auto fill = Common();
    fill.push_back({"%R", drop.door32Sys.string()});
    const std::vector<std::string> args = Filled(RecipeCommand("wwiv-stdio"), fill);
    ASSERT_EQ(args.size(), 3u) << RecipeBlock("wwiv-stdio");
    const pid_t pid = Spawn(args, pair[1], 4, errors[1]);
    close(pair[1]);
    close(errors[1]);
    Caller caller(pair[0]);

    ASSERT_TRUE(caller.WaitFor(IntroPrompt)) << caller.Seen();
    // Its window size, as telnet clients announce it, and a subnegotiation of 20 KB: none of
    // it may reach the door as keys (IAC WILL NAWS once echoed 0x1F).
    caller.Send("\xFF\xFB\x1F\xFF\xFA\x1F" + std::string("\x00\x50\x00\x19", 4) + "\xFF\xF0");
    caller.Send("\xFF\xFA\x18" + std::string(20000, 'k') + "\xFF\xF0");
    // Enter as CR LF is one Enter: the first menu page, not the second.
    caller.Send("\r\n");
    ASSERT_TRUE(caller.WaitFor(FirstPrompt)) << caller.Seen();
    caller.ReadFor(300ms);
    const std::size_t page = caller.Seen().find(FirstPrompt) + FirstPrompt.size();
    EXPECT_EQ(caller.Seen().find(OtherPagePrompt, page), std::string::npos) << "two Enters";
    EXPECT_EQ(caller.Seen().find("kkkk"), std::string::npos) << "the subnegotiation echoed";
    // Enter as CR NUL; the door's 0xFF arrives doubled.
    caller.Send(std::string("1\r\0", 3));
    ASSERT_TRUE(caller.WaitFor(ListingPause, page)) << caller.Seen().substr(page);
    EXPECT_NE(caller.Seen().find("Family\xFF\xFFRestaurant", page), std::string::npos);
    caller.Send("q\r\n");
    ASSERT_TRUE(caller.WaitFor(FirstPrompt, caller.Seen().find(ListingPause, page)));
    caller.Send("q\r\n");
    EXPECT_EQ(Reap(pid), 0) << caller.Seen();
    close(pair[0]);
    const std::string logged = ReadToEnd(errors[0]);
    close(errors[0]);
    EXPECT_EQ(logged,
              "mervano-launch: the drop file says comm type 0 (a local call) but hands over "
              "socket 4: taken as the caller's telnet line, as WWIV on Linux means it\n");
}

// A caller who hangs up in the middle of the telnet call: the door ends within moments and
// the launcher with it.
TEST_F(BoardCalls, TelnetCallerHangingUpEndsTheCall) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    WriteFile(board_ / "DOOR32.SYS", Door32("2", "7"));
    const pid_t pid =
        Spawn({MERVANO_LAUNCH_PATH, (board_ / "DOOR32.SYS").string(), door_.string()}, pair[1], 7);
    close(pair[1]);
    Caller caller(pair[0]);
    ASSERT_TRUE(caller.WaitFor(IntroPrompt)) << caller.Seen();
    close(pair[0]);
    EXPECT_EQ(Reap(pid), 0);
}

}  // namespace
}  // namespace toolstest
