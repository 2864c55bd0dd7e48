#pragma once
// One advisory lock (flock) per desktop session, shared by all our programs in it. A program
// holds it while its clipboard write and the synthesized shortcut that uses it belong together
// (a paste from clipboard write to key release, a copy from saving the clipboard to restoring
// it), so two of our processes running at once take turns instead of pressing keys into each
// other's chords or overwriting each other's clipboard.
//
// The lock file lives in $XDG_RUNTIME_DIR (private to the user), else in /tmp with the user id
// in its name; it is opened without following links and never inherited by child processes.

#include <chrono>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

namespace common {

class SessionLock {
 public:
  enum class Outcome {
    Taken,        // free at once
    TakenLater,   // another of our processes held it; taken once it let go
    TimedOut,     // still held by another of our processes after the wait: not held now
    Unavailable,  // no lock file could be opened: not held
  };

  // Waits at most `limit` for the lock of the session named `session` (a display name).
  static SessionLock acquire(std::string_view session, std::chrono::milliseconds limit);

  Outcome outcome() const { return outcome_; }
  bool held() const { return fd_.valid(); }

 private:
  SessionLock(UniqueFd fd, Outcome outcome) : fd_(std::move(fd)), outcome_(outcome) {}
  UniqueFd fd_;  // closing the only descriptor lets the lock go
  Outcome outcome_ = Outcome::Unavailable;
};

// The lock file's path for a session name (characters other than letters, digits, '.', '-'
// and '_' become '_').
std::string session_lock_path(std::string_view session);

}  // namespace common
