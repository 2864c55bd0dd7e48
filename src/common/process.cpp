#include "common/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace common {

void use_binary_standard_streams() {}

std::string executable_path() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string executable_directory() {
  const std::string path = executable_path();
  if (path.empty()) return {};
  return path.substr(0, path.rfind('/') + 1);
}

void end_answer_stream() {
  std::fflush(stdout);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, STDOUT_FILENO);
  close(null_fd);
}

}  // namespace common
