// The menu pages, shown on a screen of the door's own: an ANSI screen byte by byte through
// the local ANSI console driver, a plain one line by line as the door sends it. The screen
// says what it did not act on and when text ran past its last column; rows 23 to 25 are
// filled with a mark beforehand, so that whatever touches them shows.
#include <algorithm>

#include "app/config.h"
#include "app/menus.h"
#include "app/screen_file.h"
#include "tools/check/directory_checks.h"
#include "tools/common/door_readers/screen.h"
#include "tools/common/door_readers/shown_text.h"
#include "tools/common/door_readers/text_files.h"

namespace tools {

namespace {

// The status bar's rows on the sysop's screen, from 0.
constexpr int StatusBarRow = LocalScreen::Rows - 3;
// No character and attribute a screen draws: a NUL in blinking white on white.
constexpr std::uint8_t MarkChar = 0x00;
constexpr std::uint8_t MarkAttr = 0xFF;
// Findings of one kind in one screen: the first few tell the sysop enough.
constexpr int MostOfAKind = 5;

constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Cr = 0x0D;
constexpr std::uint8_t Lf = 0x0A;

class ScreenCheck {
  public:
    ScreenCheck(std::string file, Findings& findings)
        : file_(std::move(file)), findings_(findings) {
        for (int row = StatusBarRow; row < LocalScreen::Rows; ++row)
            for (int column = 0; column < LocalScreen::Columns; ++column)
                SetCell(screen_, row, column, MarkChar, MarkAttr);
    }

    void Ansi(const std::string& bytes) {
        for (const char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            if (b == Esc) {
                sequence_.clear();
                sequenceLine_ = line_;
                sequenceColumn_ = column_;
            }
            if (sequence_.size() < 24) sequence_ += c;
            Show(b, [&] { screen_.AnsiOut(b); });
            Advance(b);
        }
    }

    void Plain(const DoorText& text) {
        for (const DoorLine& line : text.lines) {
            line_ = line.number;
            if (line.text.size() > PlainScreenLineWidth)
                Error(line.number, PlainScreenLineWidth + 1,
                      "the door reads " + std::to_string(PlainScreenLineWidth) +
                          " characters of a line: the rest is never shown");
            const std::string sent = line.text.substr(0, PlainScreenLineWidth);
            const auto control = std::find_if(sent.begin(), sent.end(), [](char c) {
                return static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F;
            });
            if (control != sent.end())
                Warning(line.number, static_cast<std::size_t>(control - sent.begin()) + 1,
                        "a control byte in a plain page: a caller without ANSI gets it as it is");
            column_ = 1;
            for (const char c : sent + "\r\n") {
                const auto b = static_cast<std::uint8_t>(c);
                Show(b, [&] { screen_.CrtOut(b); });
                ++column_;
            }
        }
    }

  private:
    template <typename Out>
    void Show(std::uint8_t b, Out out) {
        const int unknown = screen_.unknownSequences;
        const int wraps = screen_.wraps;
        const std::uint64_t version = screen_.version;
        const int row = screen_.cursorRow;
        const int column = screen_.cursorColumn;
        out();
        if (screen_.unknownSequences != unknown && ++unknown_ <= MostOfAKind)
            Error(sequenceLine_, sequenceColumn_,
                  Quoted(sequence_) +
                      ": a sequence the door's local console does not act on, so the sysop's "
                      "screen is not the caller's");
        const bool moved = screen_.cursorRow != row || screen_.cursorColumn != column;
        const bool drawn = screen_.wraps != wraps ||
                           (screen_.cursorRow == row && screen_.cursorColumn == column + 1 &&
                            screen_.CharAt(row, column) == b);
        // Text has just run past the last column: a line end now leaves an empty row, more
        // text makes the row wider than the screen, a cursor move leaves it be.
        if (wrapped_) {
            if (b == Cr || b == Lf) {
                Warning(wrapLine_, wrapColumn_,
                        "the row fills all " + std::to_string(LocalScreen::Columns) +
                            " columns and then ends the line: the screen has already gone to "
                            "the next row, so the line end leaves an empty one");
                wrapped_ = false;
            } else if (drawn) {
                if (wrapLine_ != lastWideLine_ && ++wide_ <= MostOfAKind)
                    Error(line_, column_,
                          "wider than " + std::to_string(LocalScreen::Columns) +
                              " columns: the screen wraps the rest onto the next row");
                lastWideLine_ = wrapLine_;
                wrapped_ = false;
            } else if (moved) {
                wrapped_ = false;
            }
        }
        if (screen_.wraps != wraps) {
            wrapped_ = true;
            wrapLine_ = line_;
            wrapColumn_ = column_;
        }
        if (screen_.version != version && !touchedBar_ && BarTouched()) {
            touchedBar_ = true;
            // An erase ends its sequence with J or K.
            const bool erased = !drawn && !moved && (b == 'J' || b == 'K') && !sequence_.empty() &&
                                sequence_[0] == static_cast<char>(Esc);
            Warning(erased ? sequenceLine_ : line_, erased ? sequenceColumn_ : column_,
                    std::string(erased ? "clears" : "draws on") + " rows " +
                        std::to_string(StatusBarRow + 1) + " to " +
                        std::to_string(LocalScreen::Rows) +
                        ", where the status bar stands on the sysop's screen");
        }
    }

    bool BarTouched() const {
        for (int row = StatusBarRow; row < LocalScreen::Rows; ++row)
            for (int column = 0; column < LocalScreen::Columns; ++column)
                if (screen_.CharAt(row, column) != MarkChar ||
                    screen_.AttrAt(row, column) != MarkAttr)
                    return true;
        return false;
    }

    // Positions as an editor counts them: a line ends at LF.
    void Advance(std::uint8_t b) {
        if (b == Lf) {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }

    void Error(std::size_t line, std::size_t column, const std::string& message) {
        findings_.Error(file_, line, column, message);
    }
    void Warning(std::size_t line, std::size_t column, const std::string& message) {
        findings_.Warning(file_, line, column, message);
    }

    std::string file_;
    Findings& findings_;
    LocalScreen screen_;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
    std::string sequence_;
    std::size_t sequenceLine_ = 1;
    std::size_t sequenceColumn_ = 1;
    bool wrapped_ = false;
    std::size_t wrapLine_ = 0;
    std::size_t wrapColumn_ = 0;
    std::size_t lastWideLine_ = 0;
    bool touchedBar_ = false;
    int unknown_ = 0;
    int wide_ = 0;
};

void CheckScreen(const std::string& name, bool ansi, Findings& findings) {
    const std::string file = DirectorySpelling(name);
    ScreenCheck check(file, findings);
    if (ansi) {
        const DoorBytes bytes = ReadDoorBytes(name);
        if (bytes.readError) {
            findings.Error(file, 1, 1, "cannot be read: the door stops when it shows this page");
            return;
        }
        check.Ansi(bytes.bytes);
        if (bytes.truncated)
            findings.Warning(
                file, 1, 1,
                "more than " + std::to_string(MostBytes) + " bytes: the rest is not checked");
        return;
    }
    const DoorText text = ReadDoorText(name);
    if (!Readable(file, text, findings)) return;
    check.Plain(text);
}

}  // namespace

std::string MenuScreenName(int page, bool ansi) {
    return std::string(ScreenFileName(MenuBaseName(static_cast<std::uint8_t>(page)), ansi).View());
}

void CheckMenuScreens(const DirectoryModel& model, Findings& findings) {
    if (model.configFile.empty()) return;
    // No pages is taken as one.
    const int pages = model.menuPageCount == 0 ? 1 : model.menuPageCount;
    for (int page = 1; page <= pages; ++page)
        for (const bool ansi : {true, false}) {
            const std::string name = MenuScreenName(page, ansi);
            if (DoorOpens(name)) {
                CheckScreen(name, ansi, findings);
                continue;
            }
            findings.Error(
                model.configFile, 2, 1,
                "page " + std::to_string(page) + " has no " + ShownCp437(name) +
                    (ansi ? ", which callers with ANSI see" : ", which callers without ANSI see") +
                    ": they get \"" + ShownCp437(name) + " Non-existent\"");
        }
    for (int page = pages + 1; page <= 255; ++page)
        for (const bool ansi : {true, false}) {
            const std::string name = MenuScreenName(page, ansi);
            if (!DoorOpens(name)) continue;
            findings.Warning(DirectorySpelling(name), 1, 1,
                             "the door shows " + std::to_string(pages) + " menu page" +
                                 (pages == 1 ? "" : "s") +
                                 " (line 2 of MERVANO.CNF), and never this one");
        }
}

}  // namespace tools
