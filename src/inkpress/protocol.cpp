#include "inkpress/protocol.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "common/stdio_lock.h"
#include "common/utf8.h"
#include "common/visit.h"
#include "inkpress/platform/platform.h"

namespace inkpress {
namespace {

std::atomic<std::FILE*> g_answers{nullptr};
std::atomic<std::FILE*> g_diagnostics{nullptr};
std::atomic<Clock*> g_log_clock{nullptr};

std::FILE* answers() {
  std::FILE* f = g_answers.load();
  return f ? f : stdout;
}

std::FILE* diagnostics() {
  std::FILE* f = g_diagnostics.load();
  return f ? f : stderr;
}

std::chrono::system_clock::time_point log_time() {
  Clock* clock = g_log_clock.load();
  return clock ? clock->now() : std::chrono::system_clock::now();
}

// One line in one locked write, so lines of two threads interleave only at line ends.
void write_whole_line(std::FILE* stream, const std::string& line) {
  common::lock_stream(stream);
  common::write_locked(stream, line.data(), line.size());
  common::unlock_stream(stream);
}

void append_two_digits(std::string& out, unsigned v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

struct AnswerEncoder {
  std::string& out;
  void operator()(const Progress& p) const {
    out += "\"progress\",\"completed\":";
    out += std::to_string(p.completed);
    out += ",\"total\":";
    out += std::to_string(p.total);
  }
  void operator()(const Done& d) const {
    out += "\"done\",\"success\":";
    out += d.success ? "true" : "false";
    out += ",\"error\":";
    if (d.error) {
      append_json_string(out, *d.error);
    } else {
      out += "null";
    }
  }
  void operator()(const Pong&) const { out += "\"pong\""; }
};

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          common::utf8::append_u00_escape(out, byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string encode_message(const OutputMessage& message) {
  std::string out;
  out.reserve(128);
  out += "{\"type\":";
  common::visit(AnswerEncoder{out}, message);
  out += '}';
  return out;
}

void send_message(const OutputMessage& message) {
  std::string line = encode_message(message);
  line += '\n';
  std::FILE* out = answers();
  fwrite(line.data(), 1, line.size(), out);
  fflush(out);  // a failed flush is ignored: the host may have gone away
}

std::string timestamp() {
  using namespace std::chrono;
  const auto since_epoch = log_time().time_since_epoch();
  long long secs = 0;
  long long nanos = 0;
  if (since_epoch < nanoseconds::zero()) {
    const auto behind = duration_cast<nanoseconds>(-since_epoch).count();
    std::string note = "[inkpress] System clock before UNIX_EPOCH (clock is " +
                       std::to_string(behind) +
                       "ns before the epoch); falling back to zero timestamp.\n";
    write_whole_line(diagnostics(), note);
  } else {
    secs = duration_cast<seconds>(since_epoch).count();
    nanos = duration_cast<nanoseconds>(since_epoch).count() % 1'000'000'000LL;
  }
  const auto s = static_cast<unsigned>(secs % 86400);
  const auto millis = static_cast<unsigned>(nanos / 1'000'000);
  std::string out;
  out.reserve(12);
  append_two_digits(out, s / 3600);
  out += ':';
  append_two_digits(out, (s % 3600) / 60);
  out += ':';
  append_two_digits(out, s % 60);
  out += '.';
  out += static_cast<char>('0' + millis / 100);
  append_two_digits(out, millis % 100);
  return out;
}

void log_line(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 32);
  line += '[';
  line += timestamp();
  line += "] [inkpress] ";
  line += message;
  line += '\n';
  write_whole_line(diagnostics(), line);
}

void error_report(std::string_view type, std::string_view text) {
  std::string message = "ERROR [";
  message += type;
  message += "]: ";
  message += text;
  log_line(message);

  std::string json = "{\"__kb_error__\":true,\"error_type\":";
  append_json_string(json, type);
  json += ",\"message\":";
  append_json_string(json, text);
  json += "}\n";
  write_whole_line(diagnostics(), json);
}

void set_streams(std::FILE* answers_stream, std::FILE* diagnostics_stream) {
  g_answers.store(answers_stream);
  g_diagnostics.store(diagnostics_stream);
}

void set_log_clock(Clock* clock) {
  g_log_clock.store(clock);
}

}  // namespace inkpress
