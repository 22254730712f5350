// The test program's main: GoogleTest, and a watchdog so that no test can hang the run and
// a request to stop always ends it.
//
// A test that runs longer than TestLimit stops the whole program with its name on standard
// error. SIGALRM ends the program by its default action (nothing here catches it); so does
// SIGTERM or SIGINT, except while an in-process host test has the door's own handlers in
// place, which only set a flag for the door: the watchdog sees that flag and ends the
// program too. No in-process test sends itself those signals (tests of the door's signals
// run the built program).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/host_signals.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far above any test's normal run, and below CTest's own limit so that it names the test.
constexpr auto TestLimit = std::chrono::seconds(50);
constexpr auto Look = std::chrono::milliseconds(50);

void Stop(const std::string& why, int code) {
    const std::string line = "\nmervano_tests: " + why + "\n";
    const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    (void)n;
    std::_Exit(code);
}

class Watchdog : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        thread_ = std::thread([this] { Watch(); });
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        // A disabled test is run only on request (the soak), for as long as it was asked to.
        timed_ = name_.find("DISABLED_") == std::string::npos;
        started_ = Clock::now();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> hold(mutex_);
        name_.clear();
    }

  private:
    void Watch() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!done_) {
            wake_.wait_for(hold, Look);
            // The door's handler stores the flag; a stale read only delays the stop by a look.
            if (host::Signals().terminate != 0) {
                Stop("stopped by SIGTERM or SIGINT during " + name_, 128 + SIGTERM);
            }
            if (!name_.empty() && timed_ && Clock::now() - started_ > TestLimit) {
                Stop(name_ + " still running after " + std::to_string(TestLimit.count()) +
                         " s: stopped",
                     1);
            }
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::string name_;
    bool timed_ = true;
    Clock::time_point started_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return RUN_ALL_TESTS();
}
