// The test program's main: GoogleTest, and a watchdog so that no test can hang the run and
// a request to stop always ends it.
//
// A test that runs longer than TestLimit stops the whole program with its name on standard
// error. SIGALRM ends the program by its default action (nothing here catches it); so does
// SIGTERM or SIGINT, except while an in-process host test has the door's own handlers in
// place, which only set a flag for the door: the watchdog sees that flag and ends the
// program too. A door running turns the flag into its end at its next platform call, so
// only a flag still set a look later is a request the door cannot take (a test of the
// door's signals may raise one in-process).
//
// Every door the tests start, in this process or as a child, finds a runtime directory and
// a system log of this program's own in its environment, so that no test offers a console
// in /run/mervano or writes to the machine's own log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/signals.h"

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
            const bool terminate = host::Signals().terminate != 0;
            if (terminate && terminateSeen_) {
                Stop("stopped by SIGTERM or SIGINT during " + name_, 128 + SIGTERM);
            }
            terminateSeen_ = terminate;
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
    bool terminateSeen_ = false;  // the flag was set at the last look
    std::string name_;
    bool timed_ = true;
    Clock::time_point started_;
};

// A directory of this test program's own: the doors' runtime directory in it, and the path
// of a system log nobody listens on, so that the doors' lines are dropped.
class PrivatePlaces {
  public:
    PrivatePlaces() {
        // In /tmp, as the tests' other directories: the sockets' paths stay short.
        char pattern[] = "/tmp/mervano-tests-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) Stop("no private directory for the doors", 1);
        root_ = pattern;
        const std::string run = root_ + "/run";
        if (::mkdir(run.c_str(), 0700) != 0) Stop("cannot make " + run, 1);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        ::setenv("MERVANO_SYSLOG_SOCKET", (root_ + "/log").c_str(), 1);
    }
    ~PrivatePlaces() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    PrivatePlaces(const PrivatePlaces&) = delete;
    PrivatePlaces& operator=(const PrivatePlaces&) = delete;

  private:
    std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
    const PrivatePlaces places;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return RUN_ALL_TESTS();
}
