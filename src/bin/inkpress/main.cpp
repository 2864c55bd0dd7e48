// inkpress: presses keys and pastes into the frontmost application on the host's requests.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "inkpress/main_loop.h"
#include "inkpress/platform/platform.h"

int main() {
  // A host that goes away must not kill us mid-request; writes then fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  // Requests can be many megabytes long; read them in large chunks.
  std::setvbuf(stdin, nullptr, _IOFBF, 1 << 16);
  auto platform = inkpress::make_platform();
  const int status = inkpress::run_main_loop(stdin, *platform);
  // Deferred clipboard restores may still be sleeping on their own threads; they end with the
  // process rather than racing the destruction of the state they use.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
