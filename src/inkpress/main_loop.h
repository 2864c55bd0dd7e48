#pragma once
// The request loop of inkpress: one request per line in, one final answer per non-empty line
// out, strictly one request at a time.

#include <cstdio>
#include <string_view>

#include "inkpress/platform/platform.h"

namespace inkpress {

// Serves requests read from `in` (straight from its descriptor) until it ends, fails, yields a
// line that is not UTF-8, or a stop is requested (stop.h; a termination signal, see
// stop_signals.h). A request that runs out of memory is answered "out of memory" and the loop
// goes on. Before it returns, a clipboard restore still due is carried out (restore.h). Returns
// the process's exit status, which is always 0.
int run_main_loop(std::FILE* in, Platform& platform);

// Answers one non-empty request line (without its line end).
void handle_request_line(std::string_view line, Platform& platform);

}  // namespace inkpress
