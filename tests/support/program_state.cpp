#include "support/program_state.h"

#include "app/config.h"
#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/time_limit.h"
#include "platform/crt.h"
#include "platform/runtime.h"
#include "serial/port_state.h"

void ResetProgramState() {
    DoorInfo = {};
    PortState = {};
    ListingCount = 0;
    MenuPageCount = 0;
    for (ListingName& name : ListingTable) name.Clear();
    ExitHook = nullptr;
    SavedExitHook = nullptr;
    StartTimeCount();
    CrtSetDirectVideo(true);
}
