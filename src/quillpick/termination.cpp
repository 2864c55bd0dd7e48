#include "quillpick/termination.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace quillpick {
namespace {

std::atomic<bool> requested{false};

extern "C" void note_termination_request(int) {
  requested.store(true);
}

}  // namespace

void install_termination_requests() {
  struct sigaction action {};
  action.sa_handler = note_termination_request;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool termination_requested() {
  return requested.load();
}

}  // namespace quillpick
