// From a typed listing number to the listing's name and the file that holds it.
#include "app/listing_choice.h"

#include "app/config.h"
#include "app/listing.h"
#include "console/output.h"
#include "door/status_bar.h"
#include "door/text_to_number.h"

namespace {

// A number outside the table names no listing, as an empty entry does.
ListingName NameOf(std::int32_t number) {
    if (number < 1 || number > ListingTableSize) return ListingName();
    return ListingTable[number];
}

}  // namespace

ShortString<25> ListingFileName(const ListingName& name) {
    ShortString<25> fileName("MERVANO.");
    if (!name.Empty())
        for (int i = 0; i < 3; ++i) fileName.Append(name[0]);
    return fileName;
}

void ShowChosenListing(const ShortString<3>& answer) {
    const ListingName name = NameOf(TextToNumber(answer));
    const ShortString<25> fileName = ListingFileName(name);
    ClearScreen();
    SetColor('Y');
    ShowListing(fileName, name);
}
