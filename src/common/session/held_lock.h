#pragma once
// What both systems' session locks (common/session/session_lock.h on Linux, the session mutex
// of common/windows/session_lock.h) share: how long a program waits for one, and the lock as an
// object of a program's own lock interface.

#include <chrono>
#include <memory>
#include <utility>

namespace common {

// Long enough for another of our processes to finish a paste or a copy against a slow
// clipboard owner; after it the caller goes ahead unlocked rather than not at all.
inline constexpr std::chrono::milliseconds kSessionLockWait{3000};

// `lock` as an object of `Interface`, whose destruction lets the lock go. `timed_out()` runs
// when another process kept the lock past the wait, before the caller goes ahead without it.
template <typename Interface, typename Lock, typename OnTimeout>
std::unique_ptr<Interface> hold_session_lock(Lock lock, OnTimeout timed_out) {
  class Held final : public Interface {
   public:
    explicit Held(Lock held) : lock_(std::move(held)) {}

   private:
    Lock lock_;
  };
  if (lock.outcome() == Lock::Outcome::TimedOut) timed_out();
  return std::make_unique<Held>(std::move(lock));
}

}  // namespace common
