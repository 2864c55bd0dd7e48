#pragma once
// Termination requests (SIGTERM, SIGINT, SIGHUP) end inkpress the orderly way, as the end of
// its input does: no new request is read, a running request ends and is answered, held keys
// come up and the clipboard is handed on before the process exits with status 0.

namespace inkpress {

// Installs the handlers once. Afterwards stop_signal_fd() becomes readable when one arrives.
void install_stop_signals();

// Readable once a termination request arrived; -1 before install_stop_signals().
int stop_signal_fd();

bool stop_requested();

}  // namespace inkpress
