// Puts the program's static records back as they are when the program starts, so that
// each test runs the door as a fresh process would.
#pragma once

void ResetProgramState();
