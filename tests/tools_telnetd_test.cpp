// The try-it server: its telnet handling against a client-side libtelnet, and whole sessions
// over a loopback connection with stand-in doors and with the door itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/telnetd/telnet_link.h"
#include "tools_support.h"

namespace toolstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A telnet client as a person's terminal program would be: it encodes what is typed and
// decodes what arrives, noting the server's negotiation.
class TelnetClient {
  public:
    TelnetClient() : telnet_(telnet_init(kOptions, &TelnetClient::OnEvent, 0, this)) {}
    ~TelnetClient() {
        telnet_free(telnet_);
        if (socket_ >= 0) close(socket_);
    }

    // What the client puts on the wire for `typed`, with 0xFF escaped.
    std::string Encode(const std::string& typed) {
        telnet_send(telnet_, typed.data(), typed.size());
        return std::exchange(wire_, {});
    }
    void Decode(const std::string& bytes) { telnet_recv(telnet_, bytes.data(), bytes.size()); }

    bool Connect(std::uint16_t port) {
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void Type(const std::string& typed) {
        const std::string bytes = Encode(typed);
        ASSERT_EQ(write(socket_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until `text` has arrived, the server closes, or `limit` passes.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (data.find(text) == std::string::npos && !closed && Clock::now() < deadline) {
            ReadSome();
        }
        return data.find(text) != std::string::npos;
    }
    bool WaitClosed(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!closed && Clock::now() < deadline) ReadSome();
        return closed;
    }
    void HangUp() {
        close(socket_);
        socket_ = -1;
    }

    std::string data;
    std::vector<std::pair<telnet_event_type_t, unsigned char>> negotiation;
    bool closed = false;

  private:
    // What a usual client agrees to; libtelnet answers the offers and reports them.
    static constexpr telnet_telopt_t kOptions[] = {
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {-1, 0, 0},
    };

    void ReadSome() {
        pollfd fd = {socket_, POLLIN, 0};
        if (poll(&fd, 1, 50) <= 0) return;
        char buffer[4096];
        const ssize_t n = read(socket_, buffer, sizeof buffer);
        if (n <= 0) {
            closed = true;
            return;
        }
        Decode(std::string(buffer, static_cast<std::size_t>(n)));
        // The client's answers to the server's offers go back at once.
        const std::string answers = std::exchange(wire_, {});
        if (!answers.empty()) {
            ASSERT_EQ(write(socket_, answers.data(), answers.size()),
                      static_cast<ssize_t>(answers.size()));
        }
    }

    static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
        auto* client = static_cast<TelnetClient*>(self);
        switch (event->type) {
            case TELNET_EV_DATA:
                client->data.append(event->data.buffer, event->data.size);
                break;
            case TELNET_EV_SEND:
                client->wire_.append(event->data.buffer, event->data.size);
                break;
            case TELNET_EV_WILL:
            case TELNET_EV_DO:
                client->negotiation.emplace_back(event->type, event->neg.telopt);
                break;
            default:
                break;
        }
    }

    telnet_t* telnet_;
    std::string wire_;
    int socket_ = -1;
};

TEST(ToolsTelnetLink, OffersEchoSuppressGoAheadAndBinary) {
    tools::TelnetLink link;
    TelnetClient client;
    client.Decode(link.ToClient());
    using Offer = std::pair<telnet_event_type_t, unsigned char>;
    EXPECT_EQ(client.negotiation, (std::vector<Offer>{{TELNET_EV_WILL, TELNET_TELOPT_ECHO},
                                                      {TELNET_EV_WILL, TELNET_TELOPT_SGA},
                                                      {TELNET_EV_WILL, TELNET_TELOPT_BINARY},
                                                      {TELNET_EV_DO, TELNET_TELOPT_BINARY}}));
    EXPECT_EQ(client.data, "");
}

TEST(ToolsTelnetLink, ClientBytesReachTheDoorDecoded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12\r\n", "12\r"},
        {std::string("12\r\0", 4) + "3", "12\r3"},
        {"\r\r\n\n", "\r\r\n"},
        {"a\nb", "a\nb"},
        {"\xFF\xFE"
         "x\xFF",
         "\xFF\xFE"
         "x\xFF"},
        {std::string("\r\0\r\0", 4), "\r\r"},
    };
    for (const auto& [typed, forDoor] : cases) {
        TelnetClient client;
        const std::string wire = client.Encode(typed);
        // Once in one piece, once a byte at a time as a slow network delivers it.
        tools::TelnetLink whole;
        whole.FromClient(wire);
        EXPECT_EQ(whole.ToDoor(), forDoor);
        tools::TelnetLink split;
        for (const char c : wire) split.FromClient(std::string(1, c));
        EXPECT_EQ(split.ToDoor(), forDoor);
    }
}

TEST(ToolsTelnetLink, NegotiationFromTheClientNeverReachesTheDoor) {
    tools::TelnetLink link;
    link.ToClient().clear();
    // DO ECHO and DO SGA answer our offers; WILL NAWS is refused.
    link.FromClient(
        "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x1F"
        "A");
    EXPECT_EQ(link.ToDoor(), "A");
    EXPECT_EQ(link.ToClient(), "\xFF\xFE\x1F");
}

TEST(ToolsTelnetLink, DoorBytesAreEscapedForTheWire) {
    tools::TelnetLink link;
    link.ToClient().clear();
    const std::string fromDoor = "\x1b[1;33m\xFF\xDB\r\n";
    link.FromDoor(fromDoor);
    EXPECT_EQ(link.ToClient(), "\x1b[1;33m\xFF\xFF\xDB\r\n");
    TelnetClient client;
    client.Decode(link.ToClient());
    EXPECT_EQ(client.data, fromDoor);
}

// The server on a free loopback port, serving one session.
class ToolsTelnetd : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(door);
        fs::create_directories(temp);
        WriteFile(door / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
    }

    void StartServer(const std::string& doorBinary, const fs::path& doorDir) {
        server = std::make_unique<Child>(
            std::vector<std::string>{MERVANO_TELNETD_PATH, "--port", "0", "--sessions", "1",
                                     "--door-binary", doorBinary, doorDir.string()},
            std::vector<std::string>{"TMPDIR=" + temp.string()});
        const std::string line = server->ReadErrLine(5s);
        const std::string prefix = "mervano-telnetd: listening on 127.0.0.1 port ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        port = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
    }

    // The session's working directory is gone once the server is done.
    void ExpectServerDoneAndTidy() {
        EXPECT_EQ(server->Wait(15s), 0);
        EXPECT_TRUE(fs::is_empty(temp));
    }

    TempDir dir;
    fs::path door = dir.Path() / "door";
    fs::path temp = dir.Path() / "tmp";
    std::unique_ptr<Child> server;
    std::uint16_t port = 0;
};

TEST_F(ToolsTelnetd, RelaysBothWaysAndHangUpEndsTheDoor) {
    StartServer("/bin/cat", door);
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port));
    client.Type("hi\r\n\xFF!");
    EXPECT_TRUE(client.WaitFor("hi\r\xFF!", 5s)) << client.data;
    EXPECT_EQ(client.data, "hi\r\xFF!");
    EXPECT_FALSE(client.negotiation.empty());
    client.HangUp();
    ExpectServerDoneAndTidy();
}

TEST_F(ToolsTelnetd, DoorEndClosesTheConnection) {
    const fs::path standIn = dir.Path() / "stand-in-door";
    WriteScript(standIn, "cat DOOR.SYS\nls\n");
    StartServer(standIn.string(), door);
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_TRUE(client.WaitClosed(5s));
    EXPECT_EQ(client.data, "Guest\r\n1\r\n38400\r\n60\r\nGR\r\n1\r\nDOOR.SYS\nMERVANO.CNF\n");
    ExpectServerDoneAndTidy();
}

TEST_F(ToolsTelnetd, TheDoorShowsItsBanner) {
    if (access(MERVANO_DOOR_PATH, X_OK) != 0) GTEST_SKIP() << "needs the door program";
    // The sample directory when there is one; the banner comes before any file is read.
    const fs::path examples = MERVANO_EXAMPLES_DIR;
    StartServer(MERVANO_DOOR_PATH, fs::exists(examples / "MERVANO.CNF") ? examples : door);
    TelnetClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_TRUE(client.WaitFor("Mervano Registry Version 2.0", 10s)) << client.data;
    client.HangUp();
    ExpectServerDoneAndTidy();
}

}  // namespace
}  // namespace toolstest
