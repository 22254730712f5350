// The local text screen: video memory at B800h (B000h in mode 7) with the BIOS data byte
// for the video mode, the BIOS teletype, the console library's text output, and the ANSI
// console driver that sits on DOS console output.
#pragma once

#include <cstdint>

class LocalScreen {
  public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;
    static constexpr std::uint32_t SegmentBytes = 0x8000;

    LocalScreen();  // mode 3, every cell a blank in 07h, cursor at the top left
    // Not copied: the shown segment is kept as a pointer into the screen's own memory.
    LocalScreen(const LocalScreen&) = delete;
    LocalScreen& operator=(const LocalScreen&) = delete;

    // Memory: the BIOS data area and the two video segments.
    std::uint8_t Read(std::uint16_t segment, std::uint16_t offset) const;
    void Write(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
    std::uint8_t VideoMode() const;
    void SetVideoMode(std::uint8_t mode);
    std::uint16_t ActiveSegment() const;  // B000h in mode 7, B800h otherwise

    // A cell of the screen as shown (active segment), row and column from 0.
    std::uint8_t CharAt(int row, int column) const;
    std::uint8_t AttrAt(int row, int column) const;

    // BIOS teletype: the byte at the cursor in attr; bell, backspace, CR and LF acted on;
    // a line feed on the last row scrolls the whole screen up.
    void Teletype(std::uint8_t ch, std::uint8_t attr) {
        // A plain character short of the last column goes straight into its cell; runs of
        // them are most of what a screen sends.
        if (!ActsOn(ch, TeletypeControls) && cursorColumn < Columns - 1) {
            std::uint8_t* cell = active_ + cursorRow * RowBytes + cursorColumn * 2;
            cell[0] = ch;
            cell[1] = attr;
            ++cursorColumn;
            ++version;
            return;
        }
        TeletypeControl(ch, attr);
    }
    // The console library: clear in TextAttr, and text output at the cursor.
    void CrtClear();
    void CrtOut(std::uint8_t ch) { Teletype(ch, textAttr); }
    // DOS console output through the ANSI console driver (cursor moves, erase, SGR).
    void AnsiOut(std::uint8_t ch) {
        if (ansiState_ == 0 && !ActsOn(ch, AnsiControls)) {
            Teletype(ch, ansiAttr_);
            return;
        }
        AnsiControl(ch);
    }

    std::uint8_t textAttr = 0x07;  // the console library's attribute
    int cursorRow = 0;
    int cursorColumn = 0;
    int bells = 0;
    // Bumped at every change of what the screen shows, so a host can repaint by difference.
    std::uint64_t version = 0;
    // For a tool that checks screens: escape sequences the ANSI console driver does not act
    // on as a terminal would (shown as text, cut short, or taken without their effect), and
    // the times text ran past the last column onto the next row.
    int unknownSequences = 0;
    int wraps = 0;

  private:
    static constexpr int RowBytes = Columns * 2;
    // Control bytes below 20h that the teletype acts on (bell, backspace, LF, CR), and
    // those the ANSI console driver takes besides (tab, ESC), as bit masks.
    static constexpr std::uint32_t TeletypeControls =
        1u << 0x07 | 1u << 0x08 | 1u << 0x0A | 1u << 0x0D;
    static constexpr std::uint32_t AnsiControls = TeletypeControls | 1u << 0x09 | 1u << 0x1B;
    static constexpr bool ActsOn(std::uint8_t ch, std::uint32_t controls) {
        return ch < 0x20 && (controls >> ch & 1u) != 0;
    }

    std::uint8_t bios_[256];
    std::uint8_t mono_[SegmentBytes];
    std::uint8_t color_[SegmentBytes];
    // ANSI console driver state.
    std::uint8_t ansiAttr_ = 0x07;
    int ansiState_ = 0;  // 0 text, 1 after ESC, 2 in a CSI sequence
    int ansiParams_[8] = {};
    int ansiCount_ = 0;
    int savedRow_ = 0;
    int savedColumn_ = 0;
    std::uint8_t* active_ = color_;  // the segment shown in the current video mode

    std::uint8_t* Segment(std::uint16_t segment);
    const std::uint8_t* Segment(std::uint16_t segment) const;
    void Put(int row, int column, std::uint8_t ch, std::uint8_t attr);
    void ScrollUp();
    void ModeChanged();
    void TeletypeControl(std::uint8_t ch, std::uint8_t attr);
    void AnsiControl(std::uint8_t ch);
    void ClearRegion(int fromRow, int fromColumn, int toRow, int toColumn, std::uint8_t attr);
    void AnsiSequence(std::uint8_t final);
};
