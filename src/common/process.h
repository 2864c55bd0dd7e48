#pragma once
// Process-level helpers both programs need around their start and exit.

#include <string>

namespace common {

// Standard input, output and error carry bytes as they are: on Windows the C runtime's text mode
// would write every line feed of an answer as CR LF. Nothing to do elsewhere.
void use_binary_standard_streams();

// The running executable's absolute path; empty when it cannot be told.
std::string executable_path();

// The directory of the running executable, with a trailing '/'; empty when it cannot be told.
std::string executable_directory();

// Points standard output at /dev/null after flushing it, so a host that reads our answers to
// their end gets that end now, not when a child we start (the clipboard keeper) lets go of it.
void end_answer_stream();

}  // namespace common
