// The mervano program: the door on the host machine. The door takes no arguments; a lone
// --help or --version is answered here, and any other command line is ignored, as a board
// that passes arguments of its own expects.
#include <cstdio>
#include <string_view>

#include "app/driver.h"
#include "mervano_version.h"
#include "platform/host/machine.h"
#include "platform/host/signals.h"

namespace {

constexpr std::string_view HelpText =
    "usage: mervano\n"
    "Mervano Registry, a bulletin-board door. The board starts it for one caller, with the\n"
    "caller's line on standard input/output, in a directory that holds the drop file\n"
    "(DOOR.SYS, or DORINFO.DEF), MERVANO.CNF, the menu screens and the listing files.\n"
    "Port 0 in the drop file runs it locally in this terminal. It takes no arguments and\n"
    "always exits with code 0.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the release and the commit of this build, and exit\n";

bool Answered(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--help") return Answered(HelpText) ? 0 : 1;
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        return Answered(VersionLine("mervano")) ? 0 : 1;
    }
    host::HoldHandledSignals();
    return RunOnHost(MervanoMain);
}
