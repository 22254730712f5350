// The program driver: the start-up order from title to menus, and the end.
#pragma once

// The program's main body, run by the run time.
void MervanoMain();
