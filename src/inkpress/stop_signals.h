#pragma once
// The stop of a POSIX system: a termination request (SIGTERM, SIGINT, SIGHUP) stops inkpress
// the orderly way (stop.h), naming the signal: held keys come up, a pending clipboard restore is
// carried out and the clipboard is handed on before the process exits with status 0.

namespace inkpress {

// Installs the handlers once, and the thread that passes a signal on to request_stop().
void install_stop_signals();

// Readable once a termination request arrived, for a reader waiting on input; -1 before
// install_stop_signals().
int stop_signal_fd();

}  // namespace inkpress
