// Screens the sysop prepared: ".ANS" sent byte for byte, ".ASC" sent line by line.
#include "app/screen_file.h"

#include "console/line_input.h"
#include "console/output.h"
#include "door/door_info.h"
#include "door/status_bar.h"
#include "door/time_limit.h"
#include "platform/crt.h"
#include "platform/runtime.h"
#include "serial/port_ops.h"

namespace {

TextFile ScreenFile;

void SendAnsiScreen() {
    while (CarrierDetected() && !TextEof(ScreenFile)) {
        const std::uint8_t ch = TextReadByte(ScreenFile);
        if (DoorInfo.LocalMode)
            LocalChar(ch);
        else
            SendChar(ch);
    }
}

void SendPlainScreen() {
    while (CarrierDetected() && !TextEof(ScreenFile)) {
        ShortString<PlainScreenLineWidth> line;
        TextReadLine(ScreenFile, line);
        SendLine(line);
    }
}

}  // namespace

ShortString<14> ScreenFileName(const ShortString<65>& baseName, bool ansi) {
    // Fourteen characters hold any 8.3 name; a longer base name loses its extension's end.
    return baseName + (ansi ? ".ANS" : ".ASC");
}

void ShowScreenFile(const ShortString<65>& baseName, bool pause) {
    const ShortString<14> fullName = ScreenFileName(baseName, DoorInfo.AnsiMode);
    if (!TextOpen(ScreenFile, fullName)) {
        SendLine(fullName + " Non-existent");
        // The wait gives the caller time to read the line; with the carrier gone nobody
        // reads it, and a door running out on its own should not sit through each one.
        if (CarrierDetected()) CrtDelay(3000);
        return;
    }
    ClearScreen();
    if (DoorInfo.AnsiMode)
        SendAnsiScreen();
    else
        SendPlainScreen();
    TextClose(ScreenFile);
    if (!pause) return;
    ShowTimeRemaining();
    SendLine("   ");
    SetColor('W');
    PromptKey("Press ENTER To Continue -> ");
}
