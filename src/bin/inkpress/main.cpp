// inkpress: presses keys and pastes into the frontmost application on the host's requests.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "common/process.h"
#include "inkpress/main_loop.h"
#include "inkpress/platform/platform.h"
#include "inkpress/stop_signals.h"

int main() {
  common::use_binary_standard_streams();
  // A host that goes away must not kill us mid-request; writes then fail instead. (Windows has
  // no such signal: writes to a closed pipe fail there anyway.)
#if defined(SIGPIPE)
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // Termination requests stop the running request and end the loop the way the end of input
  // does, so held keys come up, a pending restore is carried out and the clipboard is handed on
  // before the process exits.
  inkpress::install_stop_signals();
  auto platform = inkpress::make_platform();
  const int status = inkpress::run_main_loop(stdin, *platform);
  // Deferred clipboard restores may still be sleeping on their own threads, with nothing left to
  // do; they end with the process rather than racing the destruction of the state they use.
  std::fflush(stdout);
  platform->before_exit();
  std::fflush(stderr);
  std::_Exit(status);
}
