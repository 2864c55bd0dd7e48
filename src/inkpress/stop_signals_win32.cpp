// Console control events (Control+C, Control+Break, the console closing, log-off, shut-down)
// are Windows's termination requests. Programs started without a console get none: a host
// ends them with TerminateProcess, which nothing can catch, or by closing their input.
#include "inkpress/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace inkpress {
namespace {

std::atomic<bool> stop_flag{false};
std::atomic<bool> installed{false};
HANDLE main_thread = nullptr;

BOOL WINAPI note_stop_event(DWORD event) {
  stop_flag.store(true);
  // The line reader waits in a blocking read of standard input; cancelling it lets the main
  // loop see the request.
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

// No descriptor to watch on Windows: the line reader asks stop_requested() whenever its read
// is cancelled. Any value but -1 says the requests are installed.
int stop_signal_fd() {
  return installed.load() ? 0 : -1;
}

bool stop_requested() {
  return stop_flag.load();
}

}  // namespace inkpress
