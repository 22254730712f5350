#include "platform/host/terminal_screen.h"

#include <sys/ioctl.h>

#include "platform/host/clock.h"
#include "platform/host/io.h"
#include "platform/host/terminal_mode.h"

namespace host {

void TerminalScreen::MeasureTerminal() {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        painter_.Resize(size.ws_row, size.ws_col);
    else
        painter_.Resize(LocalScreen::Rows, LocalScreen::Columns);
}

void TerminalScreen::Paint(const LocalScreen& screen) {
    const std::string bytes = painter_.Paint(screen);
    paintedVersion_ = screen.version;
    paintedCursorRow_ = screen.cursorRow;
    paintedCursorColumn_ = screen.cursorColumn;
    lastPaintMs_ = MonotonicMs();
    repaint_ = false;
    if (!bytes.empty() && WriteAll(fd_, bytes.data(), bytes.size()) != WriteResult::Done) {
        // The sysop's terminal has gone; the program runs on without a local screen.
        stopped_ = true;
        SetLeaveSequence("");
    }
}

void TerminalScreen::Flush(const LocalScreen& screen) {
    if (stopped_) return;
    if (!started_) {
        // The blank screen the machine starts with is nothing to show yet.
        if (screen.version == firstVersion_) return;
        started_ = true;
        SetLeaveSequence(ScreenPainter::LeaveSequence());
        const char* enter = ScreenPainter::EnterSequence();
        if (WriteAll(fd_, enter, std::char_traits<char>::length(enter)) != WriteResult::Done) {
            stopped_ = true;
            SetLeaveSequence("");
            return;
        }
        MeasureTerminal();
    }
    if (!repaint_ && screen.version == paintedVersion_ && screen.cursorRow == paintedCursorRow_ &&
        screen.cursorColumn == paintedCursorColumn_)
        return;
    Paint(screen);
}

void TerminalScreen::Tick(const LocalScreen& screen) {
    if (!started_ || stopped_ || (!repaint_ && screen.version == paintedVersion_)) return;
    if (MonotonicMs() - lastPaintMs_ < RepaintMs) return;
    Paint(screen);
}

void TerminalScreen::Resized() {
    if (!started_ || stopped_) return;
    MeasureTerminal();
    repaint_ = true;
}

void TerminalScreen::Finish(const LocalScreen& screen) {
    const bool shown = started_ && !stopped_;
    Stop();
    if (!shown) return;
    const std::string text = ScreenPainter::AsText(screen);
    WriteAll(fd_, text.data(), text.size());
}

void TerminalScreen::Stop() {
    if (started_ && !stopped_) {
        const char* leave = ScreenPainter::LeaveSequence();
        WriteAll(fd_, leave, std::char_traits<char>::length(leave));
    }
    stopped_ = true;
    SetLeaveSequence("");
}

}  // namespace host
