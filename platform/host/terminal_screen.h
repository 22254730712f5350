// The local screen on the sysop's terminal: painted lazily, at the first flush that has
// something to show, then by difference, at most a few times a second under heavy
// output and at once whenever the program waits.
#pragma once

#include <cstdint>

#include "platform/host/painter.h"
#include "platform/screen.h"

namespace host {

class TerminalScreen {
  public:
    // startVersion: the screen's version while it still shows nothing of the program's.
    TerminalScreen(int fd, std::uint64_t startVersion) : fd_(fd), firstVersion_(startVersion) {}

    // The program waits: show the screen as it is now.
    void Flush(const LocalScreen& screen);
    // Called often while the program runs: repaints when the last paint is old enough.
    void Tick(const LocalScreen& screen);
    // The terminal changed size.
    void Resized();
    // Stops painting and leaves the alternate screen.
    void Stop();
    // The program has ended: leaves the alternate screen, then writes the screen's last
    // picture into the terminal's own, so that it stays readable there.
    void Finish(const LocalScreen& screen);
    bool Painting() const { return started_; }
    // Painting now: started and not stopped.
    bool Active() const { return started_ && !stopped_; }

    static constexpr std::int64_t RepaintMs = 200;

  private:
    void Paint(const LocalScreen& screen);
    void MeasureTerminal();

    int fd_;
    bool started_ = false;
    bool stopped_ = false;
    bool repaint_ = false;  // the terminal changed size: everything again
    std::uint64_t firstVersion_ = 0;
    std::uint64_t paintedVersion_ = 0;
    int paintedCursorRow_ = -1;
    int paintedCursorColumn_ = -1;
    std::int64_t lastPaintMs_ = 0;
    ScreenPainter painter_;
};

}  // namespace host
