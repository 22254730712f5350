#include "tools/telnetd/session.h"

#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <system_error>

#include "tools/common/call_info.h"
#include "tools/common/door_sys_writer.h"
#include "tools/common/node_directory.h"
#include "tools/telnetd/door_process.h"
#include "tools/telnetd/relay.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr long GuestMinutes = 60;
constexpr long GuestBaud = 38400;

CallInfo Guest() {
    CallInfo call;
    call.callerName = "Guest";
    call.baudRate = GuestBaud;
    call.minutesLeft = GuestMinutes;
    call.ansi = true;
    return call;
}

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "mervano-telnetd.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

}  // namespace

void RunSession(int client, const fs::path& doorDir, const fs::path& doorBinary,
                const volatile std::sig_atomic_t& stop) {
    fs::path workDir;
    try {
        workDir = MakeTempDir();
        NodeDirectory node = NodeDirectory::At(workDir, std::chrono::milliseconds(0));
        node.LinkDoorFiles(doorDir);
        WriteDoorSys(node, Guest());
        DoorProcess door(doorBinary, workDir);
        RelaySession(client, door, stop);
        close(client);
        client = -1;
        const int status = door.Reap(std::chrono::seconds(5));
        std::cerr << "mervano-telnetd: session ended, door status " << status << std::endl;
    } catch (const std::exception& fault) {
        std::cerr << "mervano-telnetd: session failed: " << fault.what() << std::endl;
    }
    if (client >= 0) close(client);
    std::error_code ignored;
    if (!workDir.empty()) fs::remove_all(workDir, ignored);
}

}  // namespace tools
