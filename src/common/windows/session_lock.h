#pragma once
// The lock our programs share within one Windows logon session: a named mutex in the session's
// own namespace (Local\), held while a clipboard write and the shortcut that uses it belong
// together, so two of our processes take turns. A process that dies holding it lets it go (the
// next one finds it abandoned and takes it). It is released by the thread that took it.

#include <chrono>
#include <utility>

#include "common/session/held_lock.h"

namespace common::windows {

class SessionMutex {
 public:
  enum class Outcome { Taken, TakenLater, TimedOut, Unavailable };

  static SessionMutex acquire(std::chrono::milliseconds limit = common::kSessionLockWait);
  SessionMutex(SessionMutex&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), outcome_(other.outcome_) {}
  SessionMutex& operator=(SessionMutex&&) = delete;
  ~SessionMutex();

  Outcome outcome() const { return outcome_; }

 private:
  SessionMutex(void* handle, Outcome outcome) : handle_(handle), outcome_(outcome) {}
  void* handle_;  // the mutex, owned by this thread; null when not held
  Outcome outcome_;
};

}  // namespace common::windows
