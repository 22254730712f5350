#include "tools/gateway/core/door_environment.h"

#include <algorithm>
#include <string_view>

namespace tools {

namespace {

// What the gateway's own environment says of the user who started it: under --user the door
// gets these of its own user, or (a runtime directory is one user's alone) none.
constexpr std::string_view StarterNames[] = {"HOME", "LOGNAME", "USER", "PATH", "XDG_RUNTIME_DIR"};
// Names the gateway gives its doors itself, whatever its own environment holds.
constexpr std::string_view GatewayNames[] = {"MERVANO_GATEWAY", "MERVANO_BOARD"};

template <std::size_t Count>
bool Named(std::string_view entry, const std::string_view (&names)[Count]) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

std::vector<std::string> DoorBaseEnvironment(const std::vector<std::string>& inherited,
                                             const UserAccount* user, const std::string& gateway) {
    std::vector<std::string> environment;
    for (const std::string& entry : inherited) {
        if (!Named(entry, GatewayNames) && (user == nullptr || !Named(entry, StarterNames))) {
            environment.push_back(entry);
        }
    }
    if (user != nullptr) {
        environment.push_back("HOME=" + user->home);
        environment.push_back("LOGNAME=" + user->name);
        environment.push_back("USER=" + user->name);
        environment.push_back(std::string("PATH=") + DoorUserPath);
    }
    environment.push_back("MERVANO_GATEWAY=" + gateway);
    return environment;
}

std::vector<std::string> DoorEnvironment(const std::vector<std::string>& base,
                                         const CallerLogin& login) {
    std::vector<std::string> environment = base;
    if (!login.board.empty()) environment.push_back("MERVANO_BOARD=" + login.board);
    return environment;
}

}  // namespace tools
