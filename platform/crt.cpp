#include "platform/crt.h"

#include "platform/machine.h"

namespace {
bool DirectVideo = true;
}

void CrtClearScreen() {
    MachineEnter();
    MachineActivity();
    TheMachine().screen.CrtClear();
}

void CrtDelay(unsigned ms) {
    MachineEnter();
    Machine& m = TheMachine();
    // A delay straight after a poll that found nothing paces a wait for input; any other
    // delay is time the program means to spend.
    const bool waiting = m.idleRun > 0 && m.quietPoll;
    if (waiting)
        MachineEndIdleRun(m);
    else
        MachineActivity();
    MachineFlush();
    if (waiting)
        m.time->WaitingDelay(ms);
    else
        m.time->Sleep(ms);
}

bool CrtKeyPressed() {
    MachineEnter();
    const bool waiting = TheMachine().keys->KeyWaiting();
    if (waiting)
        MachineActivity();
    else
        MachineIdlePoll();
    return waiting;
}

std::uint8_t CrtReadKey() {
    Machine& m = TheMachine();
    for (;;) {
        MachineEnter();
        if (m.keys->KeyWaiting()) break;
        MachineIdlePoll();
    }
    MachineActivity();
    return m.keys->ReadKey();
}

void CrtWrite(std::uint8_t ch) {
    MachineEnter();
    MachineActivity();
    Machine& m = TheMachine();
    m.screen.CrtOut(ch);
    if (m.console != nullptr) m.console->ConsoleByte(ConsoleChannel::Crt, ch);
}

// Kept on purpose: the switch is only recorded. The door turns direct video off, as it did on
// a PC so that its text went through the BIOS; direct writes and the teletype put the same
// cells on this machine's screen, so the switch changes nothing a sysop would see.
void CrtSetDirectVideo(bool on) {
    DirectVideo = on;
}

bool CrtDirectVideo() {
    return DirectVideo;
}
