// A descriptor with one owner, closed when the owner goes; handed on by moving.
#pragma once

namespace base {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Hands the descriptor over; this one holds none from now on.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the one held (what close says is not asked: see Close) and takes `fd`.
    void Reset(int fd = -1);
    // Closes it now, for the error close reports (a write the disk could not keep): false,
    // with errno set, when close failed. It is closed either way.
    bool Close();

  private:
    int fd_ = -1;
};

}  // namespace base
