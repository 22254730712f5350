// mervano-telnetd: lets one caller at a time try the door over telnet.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "tools/common/program_path.h"
#include "tools/telnetd/listener.h"
#include "tools/telnetd/server.h"
#include "tools/telnetd/telnetd_options.h"

namespace {

volatile std::sig_atomic_t StopRequested = 0;

void RequestStop(int) {
    StopRequested = 1;
}

// No SA_RESTART: a signal must wake accept and poll so the server can wind down.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = tools::ParseTelnetdOptions({argv + 1, argv + argc}, error);
    if (!options) {
        std::cerr << "mervano-telnetd: " << error << "\n" << tools::TelnetdUsage << std::endl;
        return 2;
    }
    const std::filesystem::path door = options->doorBinary.empty()
                                           ? tools::BesideThisProgram("mervano")
                                           : std::filesystem::absolute(options->doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        std::cerr << "mervano-telnetd: door program " << door.string() << " not found" << std::endl;
        return 2;
    }
    InstallStopHandlers();
    int listener = -1;
    std::uint16_t port = 0;
    try {
        listener = tools::ListenOn(options->listen, options->port, port);
    } catch (const std::exception& fault) {
        std::cerr << "mervano-telnetd: " << fault.what() << std::endl;
        return 1;
    }
    std::cerr << "mervano-telnetd: listening on " << options->listen << " port " << port
              << std::endl;
    const tools::ServerSettings settings{std::filesystem::absolute(options->doorDir), door,
                                         options->sessions};
    const int code = tools::Serve(listener, settings, StopRequested);
    close(listener);
    return code;
}
