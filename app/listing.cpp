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

constexpr int LinesPerScreen = 16;
constexpr std::uint8_t Enter = 13;

TextFile ListingFile;

ListingFileLine TextOf(const ListingFileLine& line) {
    ListingFileLine text;
    if (line.Length() > ListingMarkerColumn)
        text.Assign(line.data + ListingMarkerColumn, line.Length() - ListingMarkerColumn);
    return text;
}

// Sends a line of the listing; false for the end marker.
bool ShowLine(const ListingFileLine& line) {
    SetColor('W');
    const std::uint8_t marker = ListingMarkerOf(line);
    switch (marker) {
        case ListingEndMarker:
            SendLine("  ");
            return false;
        case ListingHiddenMarker:
            break;
        case ListingGapMarker:
            SendLine("    ");
            break;
        default:
            if (IsListingColour(marker)) SetColor(marker);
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

ShortString<ListingKeyWidth> ListingKeyOf(const ListingFileLine& line) {
    ShortString<ListingKeyWidth> key;
    for (std::size_t i = 0; i < line.Length(); ++i)
        if (line[i] == ' ') {
            key.Assign(line.data, i);
            return key;
        }
    return key;
}

std::uint8_t ListingMarkerOf(const ListingFileLine& line) {
    return line.Length() >= ListingMarkerColumn ? line[ListingMarkerColumn - 1] : 0;
}

bool IsListingColour(std::uint8_t marker) {
    switch (marker) {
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
    // Kept on purpose: after Enter at a pause the next line is read without the loop's carrier
    // and end-of-file tests. Otherwise a listing with an empty name, paused at the end of its
    // file, would not show the blank line that the read at the end gives it.
    bool readAtOnce = false;
    while (readAtOnce || (CarrierDetected() && !TextEof(ListingFile))) {
        readAtOnce = false;
        ListingFileLine line;
        TextReadLine(ListingFile, line);
        if (ListingKeyOf(line) != listingName) continue;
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
