#include "inkpress/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace inkpress {
namespace {

std::atomic<bool> stop_flag{false};
int wake_pipe[2] = {-1, -1};

// Only async-signal-safe calls here: an atomic store and a write to a non-blocking pipe.
extern "C" void note_stop_signal(int) {
  const int saved_errno = errno;
  stop_flag.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void install_stop_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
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

bool stop_requested() {
  return stop_flag.load();
}

}  // namespace inkpress
