// On the host machine a platform call with nothing pending takes its fast path; a signal
// that comes between two bytes of output must still be acted on at the very next call.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "console/output.h"
#include "door/door_info.h"
#include "platform/host/machine.h"
#include "serial/port_ops.h"
#include "support/program_state.h"

namespace {

int SignalSent = 0;
bool CarrierAfter = false;
bool BodyEnded = false;

// The door on the FOSSIL path sends a byte, the signal comes, and it goes on.
void SendAroundTheSignal() {
    DoorInfo.PortNumber = 1;
    DoorInfo.FossilPort = 0;
    DoorInfo.AnsiMode = true;
    FossilInit();
    SendChar('a');
    ::raise(SignalSent);
    CarrierAfter = CarrierDetected();
    SendChar('b');
    BodyEnded = true;
}

struct SignalCase {
    const char* name;
    int signal;
    const char* received;  // what the caller has when the door has ended
    bool carrierAfter;
    bool bodyEnded;
};

TEST(HostPending, ASignalBetweenTwoBytesIsTakenAtTheNextCall) {
    const SignalCase cases[] = {
        // The termination halts the door at the carrier test right after it.
        {"termination", SIGTERM, "a", false, false},
        // A hang-up drops the carrier for the very next test, and nothing more leaves.
        {"hang-up", SIGHUP, "", false, true},
        // A resize changes nothing the caller sees.
        {"resize", SIGWINCH, "ab", true, true},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgramState();
        SignalSent = c.signal;
        CarrierAfter = false;
        BodyEnded = false;
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        HostWiring wiring;
        wiring.inFd = in[0];
        wiring.outFd = out[1];
        EXPECT_EQ(RunOnHost(wiring, SendAroundTheSignal), 0);
        ::close(out[1]);
        std::string received;
        char buffer[256];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(CarrierAfter, c.carrierAfter);
        EXPECT_EQ(BodyEnded, c.bodyEnded);
        for (int fd : {in[0], in[1], out[0]}) ::close(fd);
        ResetProgramState();
    }
}

}  // namespace
