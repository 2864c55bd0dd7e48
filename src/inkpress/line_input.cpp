#include "inkpress/line_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace inkpress::line_input {
namespace {

constexpr int kPipeBytes = 1 << 20;

// Waits until `fd` has input or `stop_fd` is readable; true when stopped.
bool wait_for_input(int fd, int stop_fd) {
  if (stop_fd < 0) return false;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;  // let the read report what is wrong
    if ((fds[1].revents & POLLIN) != 0) return true;
    return false;
  }
}

}  // namespace

// A larger pipe buffer (where the input is a pipe and the system allows it) lets a request of
// megabytes through in a sixteenth of the wake-ups. A refusal leaves the default.
void prepare(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}

long read_some(int fd, int stop_fd, char* buffer, std::size_t capacity) {
  for (;;) {
    if (wait_for_input(fd, stop_fd)) return kStopped;
    const ssize_t count = read(fd, buffer, capacity);
    if (count > 0) return static_cast<long>(count);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return 0;
  }
}

}  // namespace inkpress::line_input
