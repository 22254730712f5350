// A file, or a symbolic link, put in place in a directory open as a descriptor: made under a
// fresh temporary name, exclusively and never through a link, then renamed over the name it
// is for. Whatever stood there (a link included) is replaced, never followed or written
// through, and a reader sees the old file or the new one, whole. A temporary that a killed
// run left behind is passed over, never followed, and never stops a run.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace base {

// A hidden name beside `name` that nothing has yet, most likely: "." + name + "." + twelve
// random hexadecimal digits (`name` cut short where the whole would not fit a file name).
std::string TemporaryNameFor(std::string_view name);

// Whether `candidate` has the form TemporaryNameFor gives (for `name`, or for any name): one
// left by a run that was killed, when nothing else is at work in the directory.
bool IsTemporaryName(std::string_view candidate);
bool IsTemporaryNameFor(std::string_view candidate, std::string_view name);

// Writes `contents` as `name` in the directory open as `dirFd`, a new file with `mode` (less
// the umask). std::system_error when it cannot be done, the temporary removed again.
void ReplaceFileAt(int dirFd, std::string_view name, std::string_view contents, mode_t mode);

// Makes `name` in the directory open as `dirFd` a symbolic link to `target`.
// std::system_error when it cannot be done, the temporary removed again.
void ReplaceLinkAt(int dirFd, std::string_view name, const std::string& target);

}  // namespace base
