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
    tools::TelnetdOptions serve;
    const tools::ParsedCommand command = tools::ParseTelnetdOptions({argv + 1, argv + argc}, serve);
    if (command.action == tools::CommandAction::Error) {
        std::cerr << "mervano-telnetd: " << command.text << "\n" << command.usage << std::endl;
        return 2;
    }
    if (command.action != tools::CommandAction::Run) return tools::PrintAnswer(command);
    const std::filesystem::path door = serve.doorBinary.empty()
                                           ? tools::BesideThisProgram("mervano")
                                           : std::filesystem::absolute(serve.doorBinary);
    if (access(door.c_str(), X_OK) != 0) {
        std::cerr << "mervano-telnetd: door program " << door.string() << " not found" << std::endl;
        return 2;
    }
    InstallStopHandlers();
    int listener = -1;
    std::uint16_t port = 0;
    try {
        listener = tools::ListenOn(serve.listen, serve.port, port);
    } catch (const std::exception& fault) {
        std::cerr << "mervano-telnetd: " << fault.what() << std::endl;
        return 1;
    }
    std::cerr << "mervano-telnetd: listening on " << serve.listen << " port " << port << std::endl;
    const tools::ServerSettings settings{std::filesystem::absolute(serve.doorDir), door,
                                         serve.sessions};
    const int code = tools::Serve(listener, settings, StopRequested);
    close(listener);
    return code;
}
