#pragma once
// Holding a C stream's lock across several calls, so that a line written by one thread is not
// split by another's: POSIX's flockfile and the unlocked calls, the Windows C runtime's
// _lock_file, under which its ordinary calls take the lock again.

#include <cstdio>

namespace common {

inline void lock_stream(std::FILE* stream) {
#if defined(_WIN32)
  _lock_file(stream);
#else
  flockfile(stream);
#endif
}

inline void unlock_stream(std::FILE* stream) {
#if defined(_WIN32)
  _unlock_file(stream);
#else
  funlockfile(stream);
#endif
}

// fwrite and fflush of a stream the caller holds locked.
inline void write_locked(std::FILE* stream, const char* data, std::size_t size) {
#if defined(_WIN32)
  // The runtime's stream locks are recursive: the locking calls only take it once more.
  std::fwrite(data, 1, size, stream);
  std::fflush(stream);
#else
  fwrite_unlocked(data, 1, size, stream);
  fflush_unlocked(stream);
#endif
}

}  // namespace common
