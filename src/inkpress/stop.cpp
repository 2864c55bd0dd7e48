#include "inkpress/stop.h"

#include <mutex>

namespace inkpress {
namespace {

struct StopState {
  std::mutex mutex;
  std::string cause;  // guarded by mutex
  common::Interruption interruption;
};

// Never destroyed: the thread that hands a signal over may still run while the process exits.
StopState& stop_state() {
  static auto* state = new StopState;
  return *state;
}

}  // namespace

void request_stop(std::string cause) {
  StopState& state = stop_state();
  {
    std::lock_guard lock(state.mutex);
    if (state.cause.empty()) state.cause = std::move(cause);
  }
  state.interruption.raise();
}

bool stop_requested() {
  return stop_state().interruption.raised();
}

std::string stop_error() {
  StopState& state = stop_state();
  std::lock_guard lock(state.mutex);
  return "Stopped by " + state.cause;
}

const common::Interruption& stop_interruption() {
  return stop_state().interruption;
}

void clear_stop() {
  StopState& state = stop_state();
  std::lock_guard lock(state.mutex);
  state.cause.clear();
  state.interruption.reset();
}

}  // namespace inkpress
