// The lines of one of the door's text files as the door's run time reads them (a line ends
// at CR, an LF right after it belongs to the line end, a Ctrl-Z ends the file), each line
// whole up to the widest field the run time holds, so that the checker sees what a narrower
// field of the door leaves out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tools {

struct DoorLine {
    std::size_t number = 0;  // from 1
    std::string text;        // code page 437, up to WideLine characters
    bool overlong = false;   // the line had more than WideLine characters
};

constexpr std::size_t WideLine = 255;
// The checker reads no more of a file than this: far more than any of the door's files.
constexpr std::size_t MostLines = 100000;

struct DoorText {
    bool opened = false;
    std::vector<DoorLine> lines;
    bool truncated = false;  // more than MostLines lines
    // The first line holding a line feed that no CR comes before: the file's lines end in LF
    // alone, and the door reads them as one; 0 when there is none.
    std::size_t bareLineFeed = 0;
    bool readError = false;  // a read failed after the open: a fatal error for the door
};

// Opens `name` in the current directory as the door does (without regard to case).
DoorText ReadDoorText(const std::string& name);

// The bytes of a file as the door sends an ANSI screen: one at a time, up to a Ctrl-Z.
struct DoorBytes {
    bool opened = false;
    std::string bytes;
    bool truncated = false;  // more than MostBytes
    bool readError = false;
};
constexpr std::size_t MostBytes = 1 << 20;
DoorBytes ReadDoorBytes(const std::string& name);

// True when the door can open the file `name`.
bool DoorOpens(const std::string& name);

// The name the door opens for `name`: the directory's entry of that name, the same spelling
// first, or the first in byte order; empty when there is none.
std::string DirectorySpelling(const std::string& name);

}  // namespace tools
