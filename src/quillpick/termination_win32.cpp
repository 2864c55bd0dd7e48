// Console control events (Control+C, Control+Break, the console closing, log-off, shut-down)
// are Windows's termination requests. Programs started without a console get none: a host
// ends them with TerminateProcess, which nothing can catch.
#include "quillpick/termination.h"

#include <windows.h>

#include <atomic>

namespace quillpick {
namespace {

std::atomic<bool> requested{false};

BOOL WINAPI note_termination_request(DWORD event) {
  // A second request ends the process at once, as on POSIX systems.
  if (requested.exchange(true)) ExitProcess(1);
  // After these three the system ends the process once the handler returns: give the copy
  // route its time to put the clipboard back and answer (main ends the process).
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(4000);
  }
  return TRUE;
}

}  // namespace

void install_termination_requests() {
  SetConsoleCtrlHandler(note_termination_request, TRUE);
}

bool termination_requested() {
  return requested.load();
}

}  // namespace quillpick
