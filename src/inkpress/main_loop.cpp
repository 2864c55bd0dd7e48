#include "inkpress/main_loop.h"

#include <cstdlib>
#include <string>

#include "common/visit.h"
#include "inkpress/json_reader.h"
#include "inkpress/protocol.h"
#include "inkpress/sequence.h"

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

// Reads one line into `line` without its line end (LF, or CR LF). False at the end of input
// or on a read failure.
bool read_line(std::FILE* in, char*& buffer, std::size_t& capacity, std::string_view& line) {
  const ssize_t length = getline(&buffer, &capacity, in);
  if (length < 0) return false;
  auto size = static_cast<std::size_t>(length);
  if (size > 0 && buffer[size - 1] == '\n') {
    --size;
    if (size > 0 && buffer[size - 1] == '\r') --size;
  }
  line = std::string_view(buffer, size);
  return true;
}

}  // namespace

void handle_request_line(std::string_view line, Platform& platform) {
  auto request = decode_request(line);
  if (!request) {
    send_message(Done{false, "Parse error: " + request.error()});
    return;
  }
  common::visit(RequestHandler{platform}, request.value());
}

int run_main_loop(std::FILE* in, Platform& platform) {
  flockfile(in);
  char* buffer = nullptr;
  std::size_t capacity = 0;
  std::string_view line;
  while (read_line(in, buffer, capacity, line)) {
    // A line that is not text ends the conversation like a failed read.
    if (!json::is_valid_utf8(line)) break;
    if (line.empty()) continue;
    handle_request_line(line, platform);
  }
  std::free(buffer);
  funlockfile(in);
  return 0;
}

}  // namespace inkpress
