#include "tools/gateway/core/log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace {

int OpenLogFile(const std::filesystem::path& file) {
    return open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                0640);
}

}  // namespace

std::string LogTimeStamp() {
    char stamp[40] = "";
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
    }
    return stamp;
}

GatewayLog::GatewayLog(std::string ident)
    : ident_(ident), log_(std::move(ident), STDERR_FILENO, "") {}

GatewayLog::~GatewayLog() {
    if (fileFd_ >= 0) close(fileFd_);
}

void GatewayLog::Open(Target target, const std::filesystem::path& file) {
    int fd = -1;
    if (target == Target::File) {
        fd = OpenLogFile(file);
        if (fd < 0) {
            throw std::runtime_error("cannot open the log " + file.string() + ": " +
                                     std::strerror(errno));
        }
    }
    if (fileFd_ >= 0) close(fileFd_);
    fileFd_ = fd;
    file_ = file;
    target_ = target;
    switch (target) {
        case Target::StandardError:
            log_ = base::SysopLog(ident_, STDERR_FILENO, "");
            break;
        case Target::File:
            log_ = base::SysopLog(ident_, fileFd_, "");
            break;
        case Target::System:
            log_ = base::SysopLog(ident_, -1, base::SystemLogSocket());
            break;
    }
}

void GatewayLog::Reopen() {
    if (target_ != Target::File) return;
    const int fd = OpenLogFile(file_);
    if (fd < 0) {
        Warning("cannot reopen the log " + file_.string() + ": " + std::strerror(errno) +
                "; still writing to the old one");
        return;
    }
    log_.SetErrFd(fd);
    close(fileFd_);
    fileFd_ = fd;
}

int GatewayLog::Fd() const {
    switch (target_) {
        case Target::StandardError:
            return STDERR_FILENO;
        case Target::File:
            return fileFd_;
        case Target::System:
            break;
    }
    return -1;
}

void GatewayLog::Write(base::LogLevel level, std::string_view text) const {
    if (target_ == Target::System) {
        log_.Write(level, text);
    } else {
        log_.Write(level, LogTimeStamp() + " " + std::string(text));
    }
}

}  // namespace tools
