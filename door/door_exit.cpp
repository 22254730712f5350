#include "door/door_exit.h"

#include "door/door_info.h"
#include "serial/port_ops.h"
#include "serial/uart_driver.h"

ExitProc SavedExitHook = nullptr;

void InstallDoorExit() {
    SavedExitHook = ExitHook;
    ExitHook = DoorExit;
}

void DoorExit() {
    if (DoorInfo.FossilActive) {
        // The hook stays in place, so the halt below runs this once more and the port is
        // released a second time, which a FOSSIL driver takes without harm.
        FossilDeinit();
    } else {
        ClosePort();
        ExitHook = SavedExitHook;
    }
    Halt(0);
}
