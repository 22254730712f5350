// The gateway's log: one line per event, on standard error (journald keeps it), in a file of
// the sysop's (reopened on SIGHUP, for log rotation), or in the system log. Lines pass
// through the tools' one sysop-log line, which escapes whatever a caller could have put in
// them; outside the system log, which stamps its own, each line starts with the time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/sysop_log.h"

namespace tools {

class GatewayLog {
  public:
    enum class Target { StandardError, File, System };

    explicit GatewayLog(std::string ident);
    ~GatewayLog();
    GatewayLog(const GatewayLog&) = delete;
    GatewayLog& operator=(const GatewayLog&) = delete;

    // Lines go to `target` from now on; std::runtime_error with the sysop's line when the
    // file cannot be opened (the log stays where it was).
    void Open(Target target, const std::filesystem::path& file = {});
    // SIGHUP: a log file is opened again by name (the old one has been moved away).
    void Reopen();
    Target Where() const { return target_; }
    // The descriptor the log writes to outside the system log; -1 in it.
    int Fd() const;

    void Event(std::string_view text) const { Write(base::LogLevel::Notice, text); }
    void Warning(std::string_view text) const { Write(base::LogLevel::Warning, text); }
    void Fault(std::string_view text) const { Write(base::LogLevel::Error, text); }

  private:
    void Write(base::LogLevel level, std::string_view text) const;

    std::string ident_;
    base::SysopLog log_;
    Target target_ = Target::StandardError;
    std::filesystem::path file_;
    int fileFd_ = -1;
};

// The time as a log line starts with it: 2026-12-20T13:05:00+0100.
std::string LogTimeStamp();

}  // namespace tools
