// SIGHUP on the host machine: on a caller's line it is the carrier dropping, and the program
// runs on to see it; with no line taken it is the sysop's terminal gone, and the program is
// ended as by SIGTERM. (SIGTERM itself ends the built program in tests/e2e/hangup_test.cpp:
// an in-process test does not send itself that signal.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "platform/crt.h"
#include "platform/fossil.h"
#include "platform/host/machine.h"
#include "platform/host/signals.h"

namespace {

constexpr std::uint16_t StatusCarrier = 0x0080;

bool TakeLine = false;
bool CarrierLost = false;  // the body saw the carrier go
bool RanToItsEnd = false;  // the body was not ended from outside

bool Carrier() {
    return (Int14(static_cast<std::uint16_t>(FossilStatus << 8), 0) & StatusCarrier) != 0;
}

void HangUpDuringTheCall() {
    if (TakeLine) Int14(static_cast<std::uint16_t>(FossilInitialise << 8), 0);
    std::raise(SIGHUP);
    for (int i = 0; i < 100 && Carrier(); ++i) CrtDelay(1);
    CarrierLost = !Carrier();
    RanToItsEnd = true;
}

TEST(HostHangUp, OnACallersLineTheCarrierDropsElseTheProgramEnds) {
    const struct {
        const char* what;
        bool takeLine;
        bool carrierLost;
        bool ranToItsEnd;
    } cases[] = {
        {"the caller's line, taken by the FOSSIL driver", true, true, true},
        {"no line taken: the sysop's terminal", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int toDoor[2];
        int fromDoor[2];
        ASSERT_EQ(pipe(toDoor), 0);
        ASSERT_EQ(pipe(fromDoor), 0);
        TakeLine = c.takeLine;
        CarrierLost = false;
        RanToItsEnd = false;
        const HostWiring wiring{toDoor[0], fromDoor[1], nullptr};
        EXPECT_EQ(RunOnHost(wiring, HangUpDuringTheCall), 0);
        EXPECT_EQ(CarrierLost, c.carrierLost);
        EXPECT_EQ(RanToItsEnd, c.ranToItsEnd);
        for (int fd : {toDoor[0], toDoor[1], fromDoor[0], fromDoor[1]}) close(fd);
    }
}

void RunForAWhile() {
    for (int i = 0; i < 100; ++i) CrtDelay(10);
    RanToItsEnd = true;
}

// The built program holds back the signals its handlers take from its start: a hang-up that
// comes before the handlers are in waits for them, and one that comes once they are gone (a
// board hanging up as the door ends) is never delivered, so the door still ends through its
// exit. Here by its default action it would end the test program.
TEST(HostHangUp, HeldBackSignalsWaitForTheHandlersAndNeverOutliveThem) {
    int toDoor[2];
    int fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    struct sigaction disposition {};
    sigaction(SIGHUP, nullptr, &disposition);

    host::HoldHandledSignals();
    std::raise(SIGHUP);
    RanToItsEnd = false;
    const HostWiring wiring{toDoor[0], fromDoor[1], nullptr};
    EXPECT_EQ(RunOnHost(wiring, RunForAWhile), 0);
    // No line taken yet: the hang-up ends the program, through its exit.
    EXPECT_FALSE(RanToItsEnd) << "the hang-up from before the handlers did not reach them";
    std::raise(SIGHUP);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGHUP), 1) << "held back after the end";

    // The pending hang-up discarded, and the test program's own handling back.
    std::signal(SIGHUP, SIG_IGN);
    sigaction(SIGHUP, &disposition, nullptr);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    for (int fd : {toDoor[0], toDoor[1], fromDoor[0], fromDoor[1]}) close(fd);
}

}  // namespace
