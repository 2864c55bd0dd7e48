#pragma once
// The lock our programs share within one Windows logon session: a named mutex in the session's
// own namespace (Local\), held while a clipboard write and the shortcut that uses it belong
// together, so two of our processes take turns. A process that dies holding it lets it go (the
// next one finds it abandoned and takes it). It is released by the thread that took it.

#include <chrono>
#include <memory>
#include <utility>

namespace common::windows {

// Long enough for another of our processes to finish a paste or a copy against a slow
// clipboard owner; after it the caller goes ahead unlocked rather than not at all.
inline constexpr std::chrono::milliseconds kSessionLockWait{3000};

class SessionMutex {
 public:
  enum class Outcome { Taken, TakenLater, TimedOut, Unavailable };

  static SessionMutex acquire(std::chrono::milliseconds limit = kSessionLockWait);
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

// The session's lock as an object of a program's own lock interface (`Interface`, whose
// destruction lets the lock go). `timed_out()` runs when another process kept the lock past
// the wait, before the caller goes ahead without it.
template <typename Interface, typename OnTimeout>
std::unique_ptr<Interface> hold_windows_session(OnTimeout timed_out) {
  class Held final : public Interface {
   public:
    explicit Held(SessionMutex lock) : lock_(std::move(lock)) {}

   private:
    SessionMutex lock_;
  };
  SessionMutex lock = SessionMutex::acquire();
  if (lock.outcome() == SessionMutex::Outcome::TimedOut) timed_out();
  return std::make_unique<Held>(std::move(lock));
}

}  // namespace common::windows
