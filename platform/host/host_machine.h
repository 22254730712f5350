// The host build of the machine: the real clock, the terminal or the caller's line on
// standard input/output, and the files of the current directory.
#pragma once

// Builds the host machine, runs the program on it and returns the exit code, with the
// terminal put back as it was found.
int RunOnHost(void (*body)());
