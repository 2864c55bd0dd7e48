#include "common/process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/utf8.h"

namespace common {

void use_binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string executable_path() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return {};
  return common::utf8::from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), n));
}

std::string executable_directory() {
  const std::string path = executable_path();
  return path.substr(0, path.find_last_of("\\/") + 1);
}

void end_answer_stream() {
  std::fflush(stdout);
  const int null_fd = _open("NUL", _O_WRONLY);
  if (null_fd < 0) return;
  _dup2(null_fd, 1);
  _close(null_fd);
}

}  // namespace common
