// quillpick: prints the user's current selection, or the accessibility permission, as one JSON
// line. The platform is created only once a command is recognised, and lazily inside.
#include <cstdio>

#include "common/process.h"
#include "quillpick/command_line.h"
#include "quillpick/platform/platform.h"
#include "quillpick/termination.h"

int main(int argc, char** argv) {
  common::use_binary_standard_streams();
  // Told to stop mid-copy, quillpick still puts the user's clipboard back before it ends.
  quillpick::install_termination_requests();
  return quillpick::runCommandLine(argc, argv, quillpick::make_platform, stdout);
}
