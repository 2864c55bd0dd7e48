#pragma once
// A request from outside to stop inkpress (a termination signal, see stop_signals.h; elsewhere
// whatever the system sends a console program it wants gone). The running request ends at its
// next action or pause and is answered with stop_error(); no further request is read; a
// clipboard restore still pending is carried out, and the process exits with status 0.

#include <string>

#include "common/clock.h"

namespace inkpress {

// Records the stop and wakes the pauses sleeping on stop_interruption(). `cause` names it in
// the answer ("SIGTERM"); a later stop keeps the first cause. From any thread, but not from a
// signal handler.
void request_stop(std::string cause);
bool stop_requested();
// The error text of a request that a stop ended: "Stopped by " and the cause.
std::string stop_error();
// What the host's pauses (wait actions, wait_before_ms) sleep on.
const common::Interruption& stop_interruption();
// Forgets the stop, for a process (a test) that goes on after one.
void clear_stop();

}  // namespace inkpress
