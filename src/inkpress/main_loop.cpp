#include "inkpress/main_loop.h"

#include <new>
#include <string>

#include "common/stdio_lock.h"
#include "common/visit.h"
#include "inkpress/json_reader.h"
#include "inkpress/line_reader.h"
#include "inkpress/protocol.h"
#include "inkpress/restore.h"
#include "inkpress/sequence.h"
#include "inkpress/stop.h"
#include "inkpress/stop_signals.h"

namespace inkpress {
namespace {

void test_accessibility(Platform& platform) {
  log_line("Testing accessibility permission...");
  auto synthesizer = platform.create_synthesizer();
  const std::string name(kSynthesizerLogName);
  if (!synthesizer) {
    log_line(name + " creation failed: " + synthesizer.error() + " - accessibility NOT granted");
    send_message(Done{false, "Accessibility not granted: " + synthesizer.error()});
    return;
  }
  log_line(name + " created successfully - accessibility likely granted");
  send_message(Done{true, std::nullopt});
  synthesizer.value().reset();
}

struct RequestHandler {
  Platform& platform;
  void operator()(Execute& request) const {
    MaybeError error = execute_sequence(std::move(request.actions), platform);
    send_message(Done{!error, std::move(error)});
  }
  void operator()(Ping&) const { send_message(Pong{}); }
  void operator()(TestAccessibility&) const { test_accessibility(platform); }
};

// A request that runs out of memory fails alone; whatever it allocated is gone by now, and the
// process goes on serving the next one.
void answer_out_of_memory() {
  try {
    log_line("Request failed: out of memory");
    send_message(Done{false, "out of memory"});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

void handle_request_line(std::string_view line, Platform& platform) {
  try {
    auto request = decode_request(line);
    if (!request) {
      send_message(Done{false, "Parse error: " + request.error()});
      return;
    }
    common::visit(RequestHandler{platform}, request.value());
  } catch (const std::bad_alloc&) {
    answer_out_of_memory();
  }
}

int run_main_loop(std::FILE* in, Platform& platform) {
  common::lock_stream(in);
  LineReader reader(fileno(in), stop_signal_fd());
  std::string_view line;
  for (;;) {
    const LineReader::Status status = reader.next(line);
    if (status == LineReader::Status::OutOfMemory) {
      answer_out_of_memory();
      continue;
    }
    if (status != LineReader::Status::Line || stop_requested()) break;
    // A line that is not text ends the conversation like a failed read.
    if (!json::is_valid_utf8(line)) break;
    if (line.empty()) continue;
    handle_request_line(line, platform);
    reader.release_large_buffer();
  }
  common::unlock_stream(in);
  restore_pending_before_exit(platform);
  return 0;
}

}  // namespace inkpress
