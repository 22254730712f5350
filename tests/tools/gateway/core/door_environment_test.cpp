// The environment the gateway's doors start with, with and without a user of their own, and
// for a board's caller.
#include "tools/gateway/core/door_environment.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(ToolsGatewayDoorEnvironment, UnderAUserTheDoorKnowsThatUserAndNothingOfRoot) {
    const std::vector<std::string> root = {"HOME=/root",
                                           "PATH=/root/bin:/usr/sbin:/usr/bin",
                                           "USER=root",
                                           "LOGNAME=root",
                                           "LANG=C.UTF-8",
                                           "XDG_RUNTIME_DIR=/run/user/0",
                                           "TERM=xterm",
                                           "HOMEWARD=kept",
                                           "MERVANO_GATEWAY=the gateway that started this one",
                                           "MERVANO_SYSLOG_SOCKET=/dev/log"};
    const std::string gateway = "telnet 127.0.0.1:2323";
    std::vector<std::string> asRoot = root;
    std::erase(asRoot, "MERVANO_GATEWAY=the gateway that started this one");
    asRoot.push_back("MERVANO_GATEWAY=telnet 127.0.0.1:2323");
    EXPECT_EQ(DoorBaseEnvironment(root, nullptr, gateway), asRoot);

    const UserAccount door{"doors", "/var/lib/doors"};
    const std::vector<std::string> expected = {"LANG=C.UTF-8",
                                               "TERM=xterm",
                                               "HOMEWARD=kept",
                                               "MERVANO_SYSLOG_SOCKET=/dev/log",
                                               "HOME=/var/lib/doors",
                                               "LOGNAME=doors",
                                               "USER=doors",
                                               "PATH=/usr/local/bin:/usr/bin:/bin",
                                               "MERVANO_GATEWAY=telnet 127.0.0.1:2323"};
    EXPECT_EQ(DoorBaseEnvironment(root, &door, gateway), expected);
}

// The names the gateway sets are only ever its own: a board's tag only for a board's caller.
TEST(ToolsGatewayDoorEnvironment, TheBoardIsNamedOnlyForABoardsCaller) {
    const std::vector<std::string> inherited = {"PATH=/usr/bin", "MERVANO_BOARD=stale",
                                                "MERVANO_BOARDS=other", "TZ=UTC"};
    const std::vector<std::string> base = DoorBaseEnvironment(inherited, nullptr, "telnet");
    const std::vector<std::string> fromNoBoard = {"PATH=/usr/bin", "MERVANO_BOARDS=other", "TZ=UTC",
                                                  "MERVANO_GATEWAY=telnet"};
    EXPECT_EQ(DoorEnvironment(base, {.name = "Ada"}), fromNoBoard);
    std::vector<std::string> fromBoard = fromNoBoard;
    fromBoard.push_back("MERVANO_BOARD=XA");
    EXPECT_EQ(DoorEnvironment(base, {.name = "Ada", .board = "XA"}), fromBoard);
}

}  // namespace
}  // namespace tools
