#include "inkpress/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "inkpress/protocol.h"
#include "inkpress/stop.h"

namespace inkpress {
namespace {

std::atomic<int> caught_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");
int wake_pipe[2] = {-1, -1};

// Only async-signal-safe calls here: lock-free atomics and a write to a non-blocking pipe.
extern "C" void note_stop_signal(int signal_number) {
  const int saved_errno = errno;
  int none = 0;
  caught_signal.compare_exchange_strong(none, signal_number);
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

std::string signal_name(int signal_number) {
  switch (signal_number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal_number);
  }
}

// Waits for the pipe without draining it, so that it stays readable for the line reader, then
// stops the process, which a signal handler may not do itself (it locks and wakes sleepers).
void pass_signal_on() {
  pollfd fd{wake_pipe[0], POLLIN, 0};
  int ready;
  do {
    ready = poll(&fd, 1, -1);
  } while (ready < 0 && errno == EINTR);
  if (ready > 0) request_stop(signal_name(caught_signal.load()));
}

// pipe() and fcntl(), not pipe2(), which macOS lacks. Nothing runs a program yet, so no child
// inherits the descriptors before they are marked.
bool open_wake_pipe() {
  if (pipe(wake_pipe) != 0) return false;
  for (int fd : wake_pipe) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
      for (int& end : wake_pipe) close(std::exchange(end, -1));
      return false;
    }
  }
  return true;
}

}  // namespace

void install_stop_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!open_wake_pipe()) return;
    try {
      std::thread(pass_signal_on).detach();
    } catch (const std::system_error& error) {
      // Without it a signal still ends the process once the running request is done.
      log_line(std::string("WARNING: no thread for stop signals: ") + error.what());
    }
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls elsewhere (an answer being written) carry on; the line reader waits in
    // poll, which returns early whatever the flags say, and then finds the pipe readable.
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
  });
}

int stop_signal_fd() {
  return wake_pipe[0];
}

}  // namespace inkpress
