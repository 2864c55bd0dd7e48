#pragma once
// Termination requests (SIGTERM, SIGINT, SIGHUP) while quillpick runs: the copy route stops at
// its next step and puts the earlier clipboard text back, and the process ends the usual way
// (answer, clipboard hand-over, status 0). A second request ends the process at once.

namespace quillpick {

void install_termination_requests();
bool termination_requested();

}  // namespace quillpick
