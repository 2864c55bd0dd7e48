// quillpick's log on Windows: standard error, and the debugger output (what DebugView and a
// debugger show), the system's channel for a program's diagnostics without an event source.
#include <windows.h>

#include "common/utf8.h"
#include "quillpick/platform/portable_services.h"

namespace quillpick {

void ProcessSystemLog::log(std::string_view line) {
  const std::u16string wide = common::utf8::to_utf16(line);
  OutputDebugStringW(reinterpret_cast<LPCWSTR>(wide.c_str()));
  std::string decorated = decorateLogLine(common::SystemClock().now_seconds(),
                                          static_cast<long>(GetCurrentProcessId()), line);
  decorated += '\n';
  // One write, so that a line is not split between writers; a closed stderr is ignored.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    WriteFile(error, decorated.data(), static_cast<DWORD>(decorated.size()), &written, nullptr);
  }
}

}  // namespace quillpick
