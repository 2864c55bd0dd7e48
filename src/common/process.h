#pragma once
// Process-level helpers both programs need around their exit.

#include <string>

namespace common {

// The running executable's absolute path; empty when it cannot be told.
std::string executable_path();

// The directory of the running executable, with a trailing '/'; empty when it cannot be told.
std::string executable_directory();

// Points standard output at /dev/null after flushing it, so a host that reads our answers to
// their end gets that end now, not when a child we start (the clipboard keeper) lets go of it.
void end_answer_stream();

}  // namespace common
