// MS-DOS services: files of the current directory, console output, time of day and the
// interrupt vector table.
#pragma once

#include <cstdint>
#include <string_view>

// Opens a file for reading by name alone, looked up in the current directory without
// regard to case. A name with a path separator, a drive, ".." or a control byte never
// opens anything. Returns a handle, or -1.
int DosOpen(std::string_view name);
// Reads up to count bytes; 0 at the end of the file, -1 on a read error.
int DosRead(int handle, std::uint8_t* buffer, std::size_t count);
void DosClose(int handle);

// Interrupt 21h function 02h: one byte through the console device, on which an ANSI
// console driver acts on escape sequences.
void DosConsoleOut(std::uint8_t ch);

struct DosTime {
    int hour;
    int minute;
    int second;
    int hundredths;
};
DosTime DosGetTime();

// A hardware interrupt handler, run with interrupts disabled.
using InterruptHandler = void (*)();
InterruptHandler DosGetVector(std::uint8_t vector);
void DosSetVector(std::uint8_t vector, InterruptHandler handler);
