// The waits a test's client makes on what a server sends, each bounded: for a text to have
// come, for the server to close, or for a span. The client keeps what came in `data`, sets
// `closed` once the server is gone, and reads what is there, briefly, in ReadSome().
#pragma once

#include <chrono>
#include <string>

namespace toolstest {

template <typename Client>
class BoundedWaits {
  public:
    using Clock = std::chrono::steady_clock;

    // Reads until `text` has arrived, the server closes, or `limit` passes.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Self().data.find(text) == std::string::npos && !Self().closed &&
               Clock::now() < deadline) {
            Self().ReadSome();
        }
        return Self().data.find(text) != std::string::npos;
    }
    bool WaitClosed(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!Self().closed && Clock::now() < deadline) Self().ReadSome();
        return Self().closed;
    }
    // Reads whatever comes for `span`.
    void ReadFor(std::chrono::milliseconds span) {
        const auto deadline = Clock::now() + span;
        while (!Self().closed && Clock::now() < deadline) Self().ReadSome();
    }

  private:
    Client& Self() { return static_cast<Client&>(*this); }
};

}  // namespace toolstest
