// What the launcher tells the sysop to do when a launch fails. The line that says what failed
// gets a sentence more, from what the launcher finds on the machine: which user lacks which
// right on which directory, which drop file was looked for where, and which setting of the
// board's command line gives the fix.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

// The placeholders of the board's command line that give the drop file, for every board the
// guide sets up.
inline constexpr char DropFilePlaceholders[] =
    "ENiGMA\xC2\xBD {dropFilePath}, Synchronet %f, WWIV %R, Mystic its temp%N directory, "
    "Talisman temp/<node>";

// The user this launcher runs as, as a sysop names it: "bbs (uid 1001)".
std::string ThisUser();

// For a drop file that cannot be read: what is at `given` (nothing, a directory without one,
// a file this user may not read, a placeholder the board left unfilled) and what to set.
std::string DropFileAdvice(const std::filesystem::path& given);

// For a node directory that cannot be made, entered or written: which right this user lacks
// on which directory, and how to give it. Empty when no right is missing.
std::string NodeDirectoryAdvice(const std::filesystem::path& nodeDir,
                                const std::filesystem::path& doorDir);

// For a door directory that is not there or cannot be reached.
std::string DoorDirectoryAdvice(const std::filesystem::path& doorDir);

// For a door program that is missing or cannot be run.
std::string DoorProgramAdvice(const std::filesystem::path& door);

}  // namespace tools
