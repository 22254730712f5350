// What the gateway's end-to-end tests share, whichever way their callers come: a directory of
// the test's own holding a door directory (the door's one configuration file) and the node
// root, the built mervano-telnetd started on them, and what it logs, every wait bounded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/tool_runs.h"

namespace toolstest {

class GatewayFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(door_);
        WriteFile(door_ / "MERVANO.CNF", "1\r\n1\r\nACME\r\n");
    }

    // The gateway on the node root, on any free port, with `doorBinary` as the door and
    // `options`, serving `doorDir` (`door_` when empty). Returns the first line it logs that
    // holds `ready` (where it says it listens), empty when none comes within five seconds.
    std::string StartGateway(const std::vector<std::string>& options, const std::string& doorBinary,
                             const std::filesystem::path& doorDir, const std::string& ready) {
        std::vector<std::string> args = {
            MERVANO_TELNETD_PATH, "--port",        "0",       "--node-dir",
            nodes_.string(),      "--door-binary", doorBinary};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((doorDir.empty() ? door_ : doorDir).string());
        server_ = std::make_unique<Child>(args);
        return WaitLog(ready);
    }

    // The next log line holding `text` (every line read is kept in `log_`).
    std::string WaitLog(const std::string& text,
                        std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return WaitErrLine(*server_, text, limit, log_);
    }
    // A line holding `text` was logged already or comes within a few seconds.
    bool Logged(const std::string& text) {
        return ErrLineLogged(*server_, text, std::chrono::seconds(5), log_);
    }
    // Among the lines read so far, without waiting for more.
    bool InLog(const std::string& text) const {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    std::string AllLogged() const { return ::testing::PrintToString(log_); }

    // Command lines (the gateway's arguments) each refused at once as a wrong command line
    // is, its line saying the text paired with it.
    using Refusals = std::vector<std::pair<std::vector<std::string>, std::string>>;
    static void ExpectRefused(const Refusals& cases) {
        for (const auto& [options, message] : cases) {
            std::vector<std::string> args = {MERVANO_TELNETD_PATH};
            args.insert(args.end(), options.begin(), options.end());
            const RunResult result = RunTool(args);
            EXPECT_EQ(result.exitCode, 2) << message;
            EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        }
    }

    TempDir dir_;
    std::filesystem::path door_ = dir_.Path() / "door";
    std::filesystem::path nodes_ = dir_.Path() / "nodes";
    std::unique_ptr<Child> server_;
    std::uint16_t port_ = 0;
    std::vector<std::string> log_;
};

}  // namespace toolstest
