// The terminal's mode: raw while the program runs, put back as it was found on every end.
// The saved settings live in static storage so that a crash handler can restore them.
#pragma once

namespace host {

// Saves the settings of fd (when it is a terminal) and makes it raw: no echo, no line
// editing, no signals from keys, no translation of line ends in either direction, 8 bits.
void MakeRaw(int fd);

// The same for a serial device that carries the caller's line: raw, 8 data bits, no
// parity, 1 stop bit, no flow control, the speed kept, and CLOCAL so that neither opening
// nor reading waits on the carrier (the door watches DCD itself).
void MakeRawLine(int fd);

// Text the terminal needs on the way out once the local screen has been painted (colours
// reset, cursor shown, alternate screen left); empty to send nothing.
void SetLeaveSequence(const char* text);
// Where the leave sequence goes (standard output unless set).
void SetLeaveFd(int fd);

// Puts back every saved terminal setting and sends the leave sequence, once. Only
// async-signal-safe calls: a crash handler uses it too.
void RestoreTerminal();

}  // namespace host
