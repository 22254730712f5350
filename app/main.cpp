#include "app/driver.h"
#include "platform/host/host_machine.h"

int main() {
    return RunOnHost(MervanoMain);
}
