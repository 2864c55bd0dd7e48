#include "common/windows/foreground.h"

#include <windows.h>

#include "common/utf8.h"
#include "common/windows/applications.h"

namespace common::windows {
namespace {

std::string wide_to_utf8(const wchar_t* text, DWORD length) {
  return common::utf8::from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string executable_of(DWORD process_id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return {};
  wchar_t path[MAX_PATH * 4];
  DWORD length = MAX_PATH * 4;
  std::string result;
  if (QueryFullProcessImageNameW(process, 0, path, &length)) result = wide_to_utf8(path, length);
  CloseHandle(process);
  return result;
}

}  // namespace

std::optional<ForegroundWindow> foreground_window() {
  HWND window = GetForegroundWindow();
  if (window == nullptr) return std::nullopt;
  ForegroundWindow found;
  found.window = reinterpret_cast<std::uintptr_t>(window);
  DWORD process_id = 0;
  found.thread_id = GetWindowThreadProcessId(window, &process_id);
  found.process_id = process_id;
  wchar_t class_name[256];
  const int length = GetClassNameW(window, class_name, 256);
  if (length > 0) found.window_class = wide_to_utf8(class_name, static_cast<DWORD>(length));
  found.executable = executable_of(process_id);
  return found;
}

std::optional<std::string> foreground_application_id() {
  auto window = foreground_window();
  if (!window) return std::nullopt;
  return application_id(window->window_class, window->executable);
}

}  // namespace common::windows
