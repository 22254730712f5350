// The title screen: drop file, port, carrier and banner.
#pragma once

// Reads the drop file, opens the port and sends the banner; returns only with a carrier.
void ShowTitle();
