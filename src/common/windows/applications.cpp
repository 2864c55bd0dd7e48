#include "common/windows/applications.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace common::windows {
namespace {

// Window classes of terminal windows whose process is not the terminal's own program.
constexpr std::array<std::string_view, 2> kTerminalWindowClasses = {
    "ConsoleWindowClass",             // conhost: the window of every console program
    "CASCADIA_HOSTING_WINDOW_CLASS",  // Windows Terminal
};

constexpr std::array<std::string_view, 8> kTerminalExecutables = {
    "WindowsTerminal.exe", "OpenConsole.exe", "conhost.exe", "mintty.exe",
    "putty.exe",           "kitty.exe",       "ConEmu.exe",  "ConEmu64.exe",
};

constexpr std::array<std::string_view, 1> kFileManagers = {"explorer.exe"};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [name](std::string_view entry) { return same_ignoring_case(entry, name); });
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> application_id(std::string_view window_class,
                                          std::string_view executable) {
  if (listed(kTerminalWindowClasses, window_class)) return std::string(window_class);
  const std::string_view name = file_name(executable);
  if (!name.empty()) return std::string(name);
  if (!window_class.empty()) return std::string(window_class);
  return std::nullopt;
}

bool is_terminal_application(std::string_view application_id) {
  return listed(kTerminalWindowClasses, application_id) ||
         listed(kTerminalExecutables, application_id);
}

bool is_file_manager_application(std::string_view application_id) {
  return listed(kFileManagers, application_id);
}

}  // namespace common::windows
