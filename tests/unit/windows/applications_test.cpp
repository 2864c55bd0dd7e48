#include "common/windows/applications.h"

#include <gtest/gtest.h>

namespace {

using namespace common::windows;

struct IdCase {
  std::string name;
  std::string window_class;
  std::string executable;
  std::optional<std::string> id;
  bool terminal;
  bool file_manager;
};

class Applications : public testing::TestWithParam<IdCase> {};

TEST_P(Applications, AreToldByTerminalClassElseExecutable) {
  const IdCase& c = GetParam();
  const auto id = application_id(c.window_class, c.executable);
  EXPECT_EQ(id, c.id);
  EXPECT_EQ(id && is_terminal_application(*id), c.terminal);
  EXPECT_EQ(id && is_file_manager_application(*id), c.file_manager);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Applications,
    testing::Values(
        // a console window belongs to the program running in it: only its class tells
        IdCase{"Console", "ConsoleWindowClass", "C:\\Windows\\System32\\cmd.exe",
               "ConsoleWindowClass", true, false},
        IdCase{"WindowsTerminal", "CASCADIA_HOSTING_WINDOW_CLASS",
               "C:\\Program Files\\WindowsApps\\WindowsTerminal.exe",
               "CASCADIA_HOSTING_WINDOW_CLASS", true, false},
        IdCase{"Mintty", "mintty", "C:\\msys64\\usr\\bin\\mintty.exe", "mintty.exe", true, false},
        IdCase{"PuttyAnyCase", "PuTTY", "C:\\Tools\\PUTTY.EXE", "PUTTY.EXE", true, false},
        IdCase{"Explorer", "CabinetWClass", "C:\\Windows\\explorer.exe", "explorer.exe", false,
               true},
        IdCase{"Editor", "Notepad", "C:\\Windows\\notepad.exe", "notepad.exe", false, false},
        IdCase{"SlashPath", "Chrome_WidgetWin_1", "C:/Apps/chrome.exe", "chrome.exe", false, false},
        // a process we may not ask (higher integrity) still has its window class
        IdCase{"ExecutableUnknown", "SomeClass", "", "SomeClass", false, false},
        IdCase{"NothingKnown", "", "", std::nullopt, false, false}),
    [](const testing::TestParamInfo<IdCase>& info) { return info.param.name; });

}  // namespace
