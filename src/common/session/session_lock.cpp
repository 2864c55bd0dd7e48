#include "common/session/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <utility>

namespace common {
namespace {

constexpr std::chrono::milliseconds kRetry{5};

std::string file_name_part(std::string_view session) {
  std::string part;
  for (char c : session) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    part += plain ? c : '_';
  }
  return part;
}

bool try_lock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::string session_lock_path(std::string_view session) {
  const std::string name = "desktop-input-" + file_name_part(session) + ".lock";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/" + name;
  return "/tmp/" + std::to_string(getuid()) + "-" + name;
}

SessionLock SessionLock::acquire(std::string_view session, std::chrono::milliseconds limit) {
  const std::string path = session_lock_path(session);
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return SessionLock(UniqueFd(), Outcome::Unavailable);
  if (try_lock(fd.get())) return SessionLock(std::move(fd), Outcome::Taken);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kRetry);
    if (try_lock(fd.get())) return SessionLock(std::move(fd), Outcome::TakenLater);
  }
  return SessionLock(UniqueFd(), Outcome::TimedOut);
}

}  // namespace common
