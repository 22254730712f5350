// The environment the gateway's doors start with, decided in one place. Every door gets the
// gateway's own, and MERVANO_GATEWAY naming the gateway (where it listens) for the sysop's
// console; under --user, the user it runs as: that user's HOME, LOGNAME and USER and a plain
// system PATH, and nothing that names the user who started the gateway. A call's door also
// gets MERVANO_BOARD, the tag of the board that linked its caller in, for the door and what it
// offers the sysop; a call that came from no board has none, whatever the gateway was started
// with.
#pragma once

#include <string>
#include <vector>

#include "tools/gateway/core/caller_link.h"
#include "tools/gateway/core/privileges.h"

namespace tools {

// The PATH of a door started under --user.
inline constexpr char DoorUserPath[] = "/usr/local/bin:/usr/bin:/bin";

// NAME=VALUE each, as DoorProcess takes them: `inherited` (the gateway's own), with `user`
// made that user's, and MERVANO_GATEWAY=`gateway`.
std::vector<std::string> DoorBaseEnvironment(const std::vector<std::string>& inherited,
                                             const UserAccount* user, const std::string& gateway);
// One call's: `base` (DoorBaseEnvironment's), and MERVANO_BOARD for a caller a board linked in.
std::vector<std::string> DoorEnvironment(const std::vector<std::string>& base,
                                         const CallerLogin& login);

}  // namespace tools
