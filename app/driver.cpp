// The program's spine: every run takes this one path and ends in DoorExit.
#include "app/driver.h"

#include "app/config.h"
#include "app/introduction.h"
#include "app/menus.h"
#include "app/title.h"
#include "door/door_exit.h"

void MervanoMain() {
    InstallDoorExit();
    ShowTitle();
    LoadConfig();
    if (ShowIntroduction() == 'Q') DoorExit();
    BrowseMenus();
    DoorExit();
}
