// The menu browser: one page at a time, in the Single, First, Middle or Last state.
#include "app/menus.h"

#include <cstdint>

#include "app/config.h"
#include "app/listing_choice.h"
#include "app/screen_file.h"
#include "console/line_input.h"
#include "console/output.h"
#include "door/time_limit.h"
#include "serial/port_ops.h"

namespace {

enum class PageState { Single, First, Middle, Last };

// The prompts name what a number selects: "Listing Number".
constexpr const char* MenuPrefix = "MENU";
constexpr const char* MiddleLine = "(P)revious page (Q)uit the Listing Number menus";
constexpr const char* LastLine = "(P)revious page (T)op page";
constexpr const char* SinglePrompt = "Select Listing Number or Press ENTER to exit -> ";
constexpr const char* FirstPrompt = "(Q)uit Select Listing Number or Press ENTER to continue -> ";
constexpr const char* MiddlePrompt = "Select Listing Number or Press ENTER to continue -> ";
constexpr const char* LastPrompt = SinglePrompt;

PageState StateOf(std::uint8_t page, std::uint8_t pageCount) {
    if (pageCount == 1) return PageState::Single;
    if (page == pageCount) return PageState::Last;
    if (page == 1) return PageState::First;
    return PageState::Middle;
}

const char* PromptOf(PageState state) {
    switch (state) {
        case PageState::Single:
            return SinglePrompt;
        case PageState::First:
            return FirstPrompt;
        case PageState::Middle:
            return MiddlePrompt;
        case PageState::Last:
            break;
    }
    return LastPrompt;
}

}  // namespace

// Up to three digits, so that pages 100 to 255 keep their own file names.
ShortString<65> MenuBaseName(std::uint8_t page) {
    const ShortString<3> PageText = UnsignedToText(page);
    return MenuPrefix + PageText;
}

void BrowseMenus() {
    std::uint8_t CurrentPage = 1;
    if (!CarrierDetected()) return;
    // No pages configured is taken as one page, so that Enter always leaves.
    const std::uint8_t pageCount = MenuPageCount == 0 ? 1 : MenuPageCount;
    for (;;) {
        SendLine("  ");
        ShowScreenFile(MenuBaseName(CurrentPage), false);
        SendLine("  ");
        // Kept on purpose: green, then white at once for the time line. Otherwise the screen
        // would look the same, but a caller's capture would lack the colour sequence the door
        // has always sent here.
        SetColor('G');
        const PageState state = StateOf(CurrentPage, pageCount);
        SetColor('W');
        ShowTimeRemaining();
        SetColor('G');
        if (state == PageState::Middle) SendLine(MiddleLine);
        if (state == PageState::Last) SendLine(LastLine);
        const ShortString<3> answer = UpperString(PromptLine(PromptOf(state), 3, true));

        const bool empty = answer.Empty();
        switch (state) {
            case PageState::Single:
                if (empty) return;
                break;
            case PageState::First:
                if (answer == "Q") return;
                if (empty) {
                    ++CurrentPage;
                    continue;
                }
                break;
            case PageState::Middle:
                if (answer == "Q") return;
                if (answer == "P") {
                    --CurrentPage;
                    continue;
                }
                if (empty) {
                    ++CurrentPage;
                    continue;
                }
                break;
            case PageState::Last:
                if (empty || answer == "N") return;
                if (answer == "P") {
                    --CurrentPage;
                    continue;
                }
                if (answer == "T") {
                    CurrentPage = 1;
                    continue;
                }
                break;
        }
        ShowChosenListing(answer);
    }
}
