// The door's one way out: releases the port and ends with exit code 0.
#pragma once

#include "platform/runtime.h"

extern ExitProc SavedExitHook;

void InstallDoorExit();
[[noreturn]] void DoorExit();
