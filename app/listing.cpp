// The listing viewer: scans a listing file for one listing's lines and shows them in
// colour, sixteen counted lines to a screen.
#include "app/listing.h"

#include "console/line_input.h"
#include "console/output.h"
#include "door/status_bar.h"
#include "door/time_limit.h"
#include "platform/crt.h"
#include "platform/runtime.h"
#include "serial/port_ops.h"

namespace {

constexpr std::size_t KeyWidth = 14;
constexpr std::size_t MarkerColumn = 16;
constexpr int LinesPerScreen = 16;
constexpr std::uint8_t Enter = 13;

using ListingLine = ShortString<79>;

TextFile ListingFile;

// The text before the first blank, cut to the key width; a line without a blank has none.
ShortString<KeyWidth> ListingKey(const ListingLine& line) {
    ShortString<KeyWidth> key;
    for (std::size_t i = 0; i < line.Length(); ++i)
        if (line[i] == ' ') {
            key.Assign(line.data, i);
            return key;
        }
    return key;
}

bool IsColourLetter(std::uint8_t ch) {
    switch (ch) {
        case 'Y':
        case 'W':
        case 'R':
        case 'C':
        case 'P':
        case 'G':
        case 'B':
            return true;
        default:
            return false;
    }
}

ListingLine TextOf(const ListingLine& line) {
    ListingLine text;
    if (line.Length() > MarkerColumn)
        text.Assign(line.data + MarkerColumn, line.Length() - MarkerColumn);
    return text;
}

// Sends a line of the listing; false for the end marker.
bool ShowLine(const ListingLine& line) {
    SetColor('W');
    const std::uint8_t marker = line.Length() >= MarkerColumn ? line[MarkerColumn - 1] : 0;
    switch (marker) {
        case '!':
            SendLine("  ");
            return false;
        case '-':
            break;
        case '*':
            SendLine("    ");
            break;
        default:
            if (IsColourLetter(marker)) SetColor(marker);
            SendLine(TextOf(line));
            break;
    }
    return true;
}

void ShowTimeLine() {
    SetColor('Y');
    ShowTimeRemaining();
    SetColor('G');
}

enum class PauseAnswer { Continue, Quit, CarrierLost };

PauseAnswer PauseScreen() {
    for (;;) {
        ShowTimeLine();
        const std::uint8_t answer = PromptKey("Press ENTER To Continue OR (Q) = QUIT -> ");
        if (answer == Enter) {
            ClearScreen();
            return PauseAnswer::Continue;
        }
        if (answer == 'Q') return PauseAnswer::Quit;
        if (!CarrierDetected()) return PauseAnswer::CarrierLost;
    }
}

}  // namespace

void ShowListing(const ShortString<25>& fileName, const ShortString<14>& listingName) {
    bool stopped = false;
    int lineCount = 0;
    if (!TextOpen(ListingFile, fileName)) {
        ClearScreen();
        SendLine("  ");
        SendLine(fileName + " IS Non-existent");
        // The wait gives the caller time to read the line; with the carrier gone nobody
        // reads it, and a door running out on its own should not sit through each one.
        if (CarrierDetected()) CrtDelay(2000);
        return;
    }
    bool ended = false;
    // After Enter at a pause the next line is read without the loop's tests.
    bool readAtOnce = false;
    while (readAtOnce || (CarrierDetected() && !TextEof(ListingFile))) {
        readAtOnce = false;
        ListingLine line;
        TextReadLine(ListingFile, line);
        if (ListingKey(line) != listingName) continue;
        if (!ShowLine(line)) {
            ended = true;
            break;
        }
        if (++lineCount < LinesPerScreen) continue;
        lineCount = 0;
        SendLine("  ");
        const PauseAnswer answer = PauseScreen();
        if (answer == PauseAnswer::Quit) {
            stopped = true;
            break;
        }
        readAtOnce = answer == PauseAnswer::Continue;
    }
    if (!ended && !stopped && !TextEof(ListingFile)) {
        // The carrier is gone: nothing more is sent.
        TextClose(ListingFile);
        return;
    }
    TextClose(ListingFile);
    ShowTimeLine();
    if (!stopped) PromptKey("Press ENTER To Continue - >");
}
