// The stop of Windows: console control events (Control+C, Control+Break, the console closing,
// log-off, shut-down) stop inkpress the orderly way (stop.h), naming the event. Programs started
// without a console get none: a host ends them with TerminateProcess, which nothing can catch,
// or by closing their input.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "inkpress/stop.h"
#include "inkpress/stop_signals.h"

namespace inkpress {
namespace {

std::atomic<bool> installed{false};
HANDLE main_thread = nullptr;

std::string event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT:
      return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT:
      return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT:
      return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT:
      return "CTRL_SHUTDOWN_EVENT";
    default:
      return "console event " + std::to_string(event);
  }
}

// The system runs this on a thread of its own, so it may stop the process itself.
BOOL WINAPI note_stop_event(DWORD event) {
  request_stop(event_name(event));
  // The line reader waits in a blocking read of standard input; cancelling it lets the main
  // loop see the stop.
  if (main_thread != nullptr) CancelSynchronousIo(main_thread);
  // After these three the system ends the process once the handler returns: give the orderly
  // exit its time (main ends the process).
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(4000);
  }
  return TRUE;
}

}  // namespace

void install_stop_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(note_stop_event, TRUE);
    installed.store(true);
  });
}

// No descriptor to watch on Windows: the line reader asks stop_requested() whenever its read is
// cancelled. Any value but -1 says the events are handled.
int stop_signal_fd() {
  return installed.load() ? 0 : -1;
}

}  // namespace inkpress
