// One accessibility-route query, as a process: the unit that the route costs inside a one-shot
// program, for timing with hyperfine and for poking at real applications by hand.
//   e2e_atspi_query [--pid PID] [--timeout-ms MS] [--print-text] [--time] [--no-query]
// Prints "text <bytes>" (and the text itself with --print-text) or "failure <outcome> <code>";
// --time adds the query's own duration ("query <ms> ms", without process start) on stderr;
// --no-query exits before the query (the cost of starting a process with these libraries).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "quillpick/platform/linux/atspi_selection.h"

int main(int argc, char** argv) {
  std::optional<int> pid;
  std::chrono::milliseconds timeout = quillpick::linux_desktop::kAtspiCallTimeout;
  bool print_text = false;
  bool print_time = false;
  bool no_query = false;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--pid") == 0 && index + 1 < argc) {
      pid = std::atoi(argv[++index]);
    } else if (std::strcmp(argv[index], "--timeout-ms") == 0 && index + 1 < argc) {
      timeout = std::chrono::milliseconds(std::atoi(argv[++index]));
    } else if (std::strcmp(argv[index], "--print-text") == 0) {
      print_text = true;
    } else if (std::strcmp(argv[index], "--time") == 0) {
      print_time = true;
    } else if (std::strcmp(argv[index], "--no-query") == 0) {
      no_query = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--pid PID] [--timeout-ms MS] [--print-text] [--time] [--no-query]\n",
                   argv[0]);
      return 2;
    }
  }
  if (no_query) return 0;
  using Outcome = quillpick::SelectedTextQuery::Outcome;
  auto started = std::chrono::steady_clock::now();
  auto query = quillpick::linux_desktop::query_focused_selection(pid, timeout);
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  if (print_time) std::fprintf(stderr, "query %.2f ms\n", took.count());
  if (query.outcome != Outcome::Text) {
    const char* outcome =
        query.outcome == Outcome::NoFocusedElement ? "no-focused-element" : "no-selected-text";
    std::printf("failure %s %d\n", outcome, static_cast<int>(query.error_code));
    return 1;
  }
  std::printf("text %zu\n", query.text.size());
  if (print_text) std::fwrite(query.text.data(), 1, query.text.size(), stdout);
  return 0;
}
