#include "common/windows/session_lock.h"

#include <windows.h>

namespace common::windows {

SessionMutex SessionMutex::acquire(std::chrono::milliseconds limit) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\inkpress-quillpick-session-lock");
  if (mutex == nullptr) return SessionMutex(nullptr, Outcome::Unavailable);
  DWORD waited = WaitForSingleObject(mutex, 0);
  Outcome outcome = Outcome::Taken;
  if (waited == WAIT_TIMEOUT) {
    outcome = Outcome::TakenLater;
    waited = WaitForSingleObject(mutex, static_cast<DWORD>(limit.count()));
  }
  // An abandoned mutex (its holder died) is ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return SessionMutex(mutex, outcome);
  CloseHandle(mutex);
  return SessionMutex(nullptr, waited == WAIT_TIMEOUT ? Outcome::TimedOut : Outcome::Unavailable);
}

SessionMutex::~SessionMutex() {
  if (handle_ == nullptr) return;
  ReleaseMutex(handle_);
  CloseHandle(handle_);
}

}  // namespace common::windows
