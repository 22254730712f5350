// Standard input, output and error that a program was started without: a board, a service
// manager or a sysop's shell may close any of them.
#pragma once

namespace base {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that the first file or
// socket the program opens cannot take its place (the log written into a listening socket,
// a door handed a socket as its standard error, a drop file read as the caller's keys).
// Called first in every program, before anything else is opened. std::system_error when
// /dev/null cannot be opened.
void OpenStandardDescriptors();

}  // namespace base
