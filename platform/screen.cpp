#include "platform/screen.h"

#include <cstring>

#include "platform/video.h"

namespace {

constexpr std::uint8_t Blank = 0x20;
constexpr std::uint8_t DefaultAttr = 0x07;
// ANSI colour numbers 0-7 (black red green yellow blue magenta cyan white) as PC colours.
constexpr std::uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

LocalScreen::LocalScreen() {
    std::memset(bios_, 0, sizeof bios_);
    std::memset(mono_, 0, sizeof mono_);
    std::memset(color_, 0, sizeof color_);
    bios_[BiosVideoModeOffset] = 3;
    ModeChanged();
    ClearRegion(0, 0, Rows - 1, Columns - 1, DefaultAttr);
}

std::uint8_t* LocalScreen::Segment(std::uint16_t segment) {
    if (segment == MonoVideoSegment) return mono_;
    if (segment == ColorVideoSegment) return color_;
    return nullptr;
}

const std::uint8_t* LocalScreen::Segment(std::uint16_t segment) const {
    return const_cast<LocalScreen*>(this)->Segment(segment);
}

std::uint8_t LocalScreen::Read(std::uint16_t segment, std::uint16_t offset) const {
    if (segment == BiosDataSegment) return offset < sizeof bios_ ? bios_[offset] : 0xFF;
    const std::uint8_t* mem = Segment(segment);
    if (mem == nullptr || offset >= SegmentBytes) return 0xFF;
    return mem[offset];
}

void LocalScreen::Write(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    if (segment == BiosDataSegment) {
        if (offset < sizeof bios_) bios_[offset] = value;
        if (offset == BiosVideoModeOffset) ModeChanged();
        ++version;
        return;
    }
    std::uint8_t* mem = Segment(segment);
    if (mem == nullptr || offset >= SegmentBytes) return;
    mem[offset] = value;
    ++version;
}

std::uint8_t LocalScreen::VideoMode() const {
    return bios_[BiosVideoModeOffset];
}

void LocalScreen::SetVideoMode(std::uint8_t mode) {
    bios_[BiosVideoModeOffset] = mode;
    ModeChanged();
    ++version;
}

void LocalScreen::ModeChanged() {
    active_ = Segment(ActiveSegment());
}

std::uint16_t LocalScreen::ActiveSegment() const {
    return VideoMode() == 7 ? MonoVideoSegment : ColorVideoSegment;
}

std::uint8_t LocalScreen::CharAt(int row, int column) const {
    return Segment(ActiveSegment())[row * RowBytes + column * 2];
}

std::uint8_t LocalScreen::AttrAt(int row, int column) const {
    return Segment(ActiveSegment())[row * RowBytes + column * 2 + 1];
}

void LocalScreen::Put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    active_[row * RowBytes + column * 2] = ch;
    active_[row * RowBytes + column * 2 + 1] = attr;
}

namespace {

// Blanks in attr over count cells from cell.
void FillBlank(std::uint8_t* cell, int count, std::uint8_t attr) {
    for (int c = 0; c < count; ++c) {
        cell[2 * c] = Blank;
        cell[2 * c + 1] = attr;
    }
}

}  // namespace

void LocalScreen::ClearRegion(int fromRow, int fromColumn, int toRow, int toColumn,
                              std::uint8_t attr) {
    for (int r = fromRow; r <= toRow; ++r) {
        const int first = r == fromRow ? fromColumn : 0;
        const int last = r == toRow ? toColumn : Columns - 1;
        if (first <= last) FillBlank(active_ + r * RowBytes + first * 2, last - first + 1, attr);
    }
    ++version;
}

void LocalScreen::ScrollUp() {
    std::uint8_t* mem = active_;
    std::memmove(mem, mem + RowBytes, std::size_t{Rows - 1} * RowBytes);
    // The BIOS fills the new bottom row with the attribute of the cell at the cursor.
    const std::uint8_t attr = mem[(Rows - 1) * RowBytes + cursorColumn * 2 + 1];
    FillBlank(mem + (Rows - 1) * RowBytes, Columns, attr);
}

void LocalScreen::TeletypeControl(std::uint8_t ch, std::uint8_t attr) {
    switch (ch) {
        case 0x07:
            ++bells;
            break;
        case 0x08:
            if (cursorColumn > 0) --cursorColumn;
            break;
        case 0x0D:
            cursorColumn = 0;
            break;
        case 0x0A:
            if (cursorRow == Rows - 1)
                ScrollUp();
            else
                ++cursorRow;
            break;
        default:
            Put(cursorRow, cursorColumn, ch, attr);
            if (++cursorColumn == Columns) {
                ++wraps;
                cursorColumn = 0;
                if (cursorRow == Rows - 1)
                    ScrollUp();
                else
                    ++cursorRow;
            }
            break;
    }
    ++version;
}

void LocalScreen::CrtClear() {
    ClearRegion(0, 0, Rows - 1, Columns - 1, textAttr);
    cursorRow = 0;
    cursorColumn = 0;
}

void LocalScreen::AnsiControl(std::uint8_t ch) {
    switch (ansiState_) {
        case 0:
            if (ch == 0x1B) {
                ansiState_ = 1;
            } else if (ch == 0x09) {
                // The console device expands a tab to the next multiple of eight columns.
                do Teletype(Blank, ansiAttr_);
                while (cursorColumn % 8 != 0);
            } else {
                Teletype(ch, ansiAttr_);
            }
            return;
        case 1:
            if (ch == '[') {
                ansiState_ = 2;
                ansiCount_ = 0;
                for (int& p : ansiParams_) p = 0;
            } else {
                // Not a sequence the driver knows: both bytes are shown as they are.
                ++unknownSequences;
                ansiState_ = 0;
                Teletype(0x1B, ansiAttr_);
                AnsiOut(ch);
            }
            return;
        default:
            if (ch >= '0' && ch <= '9') {
                if (ansiCount_ == 0) ansiCount_ = 1;
                int& p = ansiParams_[ansiCount_ - 1];
                if (p < 10000) p = p * 10 + (ch - '0');
            } else if (ch == ';') {
                if (ansiCount_ == 0) ansiCount_ = 1;
                if (ansiCount_ < 8)
                    ++ansiCount_;
                else
                    ++unknownSequences;  // more parameters than the driver keeps
            } else if (ch >= 0x40 && ch <= 0x7E) {
                ansiState_ = 0;
                AnsiSequence(ch);
            } else if (ch < 0x20 || ch > 0x7E) {
                // A byte that cannot be part of a sequence ends it unapplied.
                ++unknownSequences;
                ansiState_ = 0;
            }
            return;
    }
}

void LocalScreen::AnsiSequence(std::uint8_t final) {
    const int count = ansiCount_;
    auto param = [&](int i, int fallback) {
        return i < count && ansiParams_[i] != 0 ? ansiParams_[i] : fallback;
    };
    auto clampRow = [](int r) { return r < 0 ? 0 : (r >= Rows ? Rows - 1 : r); };
    auto clampColumn = [](int c) { return c < 0 ? 0 : (c >= Columns ? Columns - 1 : c); };
    switch (final) {
        case 'H':
        case 'f':
            cursorRow = clampRow(param(0, 1) - 1);
            cursorColumn = clampColumn(param(1, 1) - 1);
            break;
        case 'A':
            cursorRow = clampRow(cursorRow - param(0, 1));
            break;
        case 'B':
            cursorRow = clampRow(cursorRow + param(0, 1));
            break;
        case 'C':
            cursorColumn = clampColumn(cursorColumn + param(0, 1));
            break;
        case 'D':
            cursorColumn = clampColumn(cursorColumn - param(0, 1));
            break;
        case 'J':
            // Anything but all (2) is taken as an erase to the end.
            if (param(0, 0) != 0 && param(0, 0) != 2) ++unknownSequences;
            if (param(0, 0) == 2) {
                ClearRegion(0, 0, Rows - 1, Columns - 1, ansiAttr_);
                cursorRow = 0;
                cursorColumn = 0;
            } else {
                ClearRegion(cursorRow, cursorColumn, Rows - 1, Columns - 1, ansiAttr_);
            }
            break;
        case 'K':
            if (param(0, 0) != 0) ++unknownSequences;  // taken as an erase to the line's end
            ClearRegion(cursorRow, cursorColumn, cursorRow, Columns - 1, ansiAttr_);
            break;
        case 's':
            savedRow_ = cursorRow;
            savedColumn_ = cursorColumn;
            break;
        case 'u':
            cursorRow = savedRow_;
            cursorColumn = savedColumn_;
            break;
        case 'm':
            for (int i = 0; i < (count == 0 ? 1 : count); ++i) {
                const int p = i < count ? ansiParams_[i] : 0;
                if (p == 0)
                    ansiAttr_ = DefaultAttr;
                else if (p == 1)
                    ansiAttr_ |= 0x08;
                else if (p == 5)
                    ansiAttr_ |= 0x80;
                else if (p == 7)
                    ansiAttr_ = static_cast<std::uint8_t>(
                        (ansiAttr_ & 0x88) | (ansiAttr_ & 0x07) << 4 | (ansiAttr_ & 0x70) >> 4);
                else if (p >= 30 && p <= 37)
                    ansiAttr_ = static_cast<std::uint8_t>((ansiAttr_ & 0xF8) | AnsiToPc[p - 30]);
                else if (p >= 40 && p <= 47)
                    ansiAttr_ =
                        static_cast<std::uint8_t>((ansiAttr_ & 0x8F) | AnsiToPc[p - 40] << 4);
                else
                    ++unknownSequences;
            }
            break;
        default:
            ++unknownSequences;  // other sequences are taken and have no effect
            break;
    }
    ++version;
}
