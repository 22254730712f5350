// MERVANO.CNF: line 1 the listing count, line 2 the menu page count, then one listing
// name a line for entries 1 to 255.
#include "app/config.h"

#include "door/text_to_number.h"
#include "platform/crt.h"
#include "platform/runtime.h"

std::uint8_t ListingCount = 0;
std::uint8_t MenuPageCount = 0;
ListingName ListingTable[ListingTableSize + 1];

namespace {

TextFile ConfigFile;

// A count is an 8-bit field; a value it cannot hold is taken as no count at all, the
// same as a line that does not convert.
std::uint8_t ReadCount() {
    ShortString<ConfigCountWidth> field;
    TextReadLine(ConfigFile, field);
    const std::int32_t value = TextToNumber(field);
    return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : 0;
}

// The program's standard output is the console library's, on the local screen only.
void ReportMissing() {
    static constexpr char Message[] = "MERVANO.CNF IS MISSING!";
    for (std::size_t i = 0; i + 1 < sizeof Message; ++i)
        CrtWrite(static_cast<std::uint8_t>(Message[i]));
}

}  // namespace

void LoadConfig() {
    ListingCount = 0;
    MenuPageCount = 0;
    if (!TextOpen(ConfigFile, ConfigFileName)) {
        ReportMissing();
        Halt(0);
    }
    ListingCount = ReadCount();
    MenuPageCount = ReadCount();
    int entry = 1;
    while (!TextEof(ConfigFile)) {
        if (entry <= ListingTableSize) {
            TextReadLine(ConfigFile, ListingTable[entry]);
            ++entry;
        } else {
            // The table is full: further names are read past and dropped.
            ListingName surplus;
            TextReadLine(ConfigFile, surplus);
        }
    }
    TextClose(ConfigFile);
}
