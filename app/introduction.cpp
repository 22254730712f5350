// The introduction: what the directory is, how many listings it holds, go on or quit.
#include "app/introduction.h"

#include "app/config.h"
#include "console/line_input.h"
#include "console/output.h"
#include "door/time_limit.h"

std::uint8_t ShowIntroduction() {
    const ShortString<3> CountText = UnsignedToText(ListingCount);
    SetColor('Y');
    SendLine("    ");
    SendLine("             This program  will attempt  to  provide  information");
    SendLine("             on  local  businesses  and  their products/services.");
    SendLine("             If  you  want  to copy this information, please turn");
    SendLine("             your capture on.  Please upload information you have.");
    SendLine("             (" + CountText + " current listings)");
    SendLine("   ");
    // The time line continues this indent and ends the line.
    SendString("             ");
    ShowTimeRemaining();
    SetColor('G');
    return PromptKey("             Type (Q)uit or Press ENTER To Continue -> ");
}
