#include "common/clipboard/pipe_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/deadline.h"
#include "common/large_memory.h"

namespace common::clipboard {
namespace {

constexpr std::size_t kReadChunk = std::size_t{256} << 10;
constexpr std::size_t kWriteChunk = std::size_t{1} << 16;

Fetched failed(std::string reason) {
  return {Outcome::Failed, {}, {}, std::move(reason), false, 0};
}

// What one transfer has taken so far, until the owner closes its end.
class Transfer {
 public:
  Transfer(int fd, const ReadLimits& limits) : fd_(fd), limits_(limits) {}

  Fetched run(const std::string& type) {
    std::vector<char> buffer(kReadChunk);
    Deadline stall = std::chrono::steady_clock::now() + limits_.stall_timeout;
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      const int polled = poll(&ready, 1, milliseconds_left(stall));
      if (polled == 0) return {Outcome::Stalled, {}, {}, {}, !bytes_.empty(), 0};
      if (polled < 0 && errno == EINTR) continue;
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n == 0) return {Outcome::Done, type, std::move(bytes_), {}, false, 0};
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return failed(std::string("reading the clipboard failed: ") + std::strerror(errno));
      }
      const std::size_t size = bytes_.size() + static_cast<std::size_t>(n);
      if (size > limits_.max_bytes) return {Outcome::TooLarge, {}, {}, {}, true, size};
      make_room(size);
      bytes_.append(buffer.data(), static_cast<std::size_t>(n));
      stall = std::chrono::steady_clock::now() + limits_.stall_timeout;
    }
  }

 private:
  // Doubling, in memory backed by huge pages once it is large: hundreds of megabytes arrive in
  // a few dozen allocations and faults per 2 MiB rather than per page.
  void make_room(std::size_t size) {
    if (size <= bytes_.capacity()) return;
    const std::size_t wanted = std::max(size, bytes_.capacity() * 2);
    reserve_large(bytes_, std::min(wanted, limits_.max_bytes));
  }

  const int fd_;
  const ReadLimits limits_;
  std::string bytes_;
};

}  // namespace

Fetched read_transfer(int fd, const std::string& type, const ReadLimits& limits) {
  return Transfer(fd, limits).run(type);
}

namespace {

// A reader that goes away mid-transfer makes the write raise SIGPIPE, whose default ends the
// process: the keeper runs with default dispositions. It is held back on this thread while the
// transfer runs, and one it raised is taken before the mask comes back.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    was_blocked_ = sigismember(&previous_, SIGPIPE) == 1;
  }
  ~SigpipeBlocked() {
    if (was_blocked_) return;
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool was_blocked_ = false;
};

}  // namespace

bool write_transfer(int fd, const std::shared_ptr<const std::string>& bytes,
                    std::chrono::milliseconds idle_timeout) {
  const SigpipeBlocked no_sigpipe;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  const std::size_t size = bytes ? bytes->size() : 0;
  while (written < size) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, static_cast<int>(idle_timeout.count()));
    if (polled == 0) return false;
    if (polled < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    const ssize_t n = write(fd, bytes->data() + written, std::min(size - written, kWriteChunk));
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;  // the reader went away (EPIPE)
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace common::clipboard
