#pragma once
// The request channel's records and wire forms: requests on stdin, answers on stdout,
// log lines and error reports on stderr.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace common {
class Clock;
}  // namespace common

namespace inkpress {

using common::Clock;
using common::fail;
using common::MaybeError;
using common::Result;

inline constexpr std::uint64_t kDefaultWaitBeforeMs = 50;

// Actions of an execute request, in declaration order (the array form relies on it).
struct KeyPress {
  std::string key;
  std::vector<std::string> modifiers;
  std::uint64_t wait_before_ms = kDefaultWaitBeforeMs;
  bool operator==(const KeyPress&) const = default;
};
struct PasteText {
  std::string text;
  std::optional<std::string> html;
  std::uint64_t wait_before_ms = kDefaultWaitBeforeMs;
  // Whether the pasted content, and the restore it schedules, stay out of clipboard history.
  bool exclude_from_history = false;
  bool operator==(const PasteText&) const = default;
};
struct PasteImage {
  std::string base64_data;
  std::uint64_t wait_before_ms = kDefaultWaitBeforeMs;
  bool exclude_from_history = false;
  bool operator==(const PasteImage&) const = default;
};
struct Wait {
  std::uint64_t ms = 0;
  bool operator==(const Wait&) const = default;
};
using SequenceAction = std::variant<KeyPress, PasteText, PasteImage, Wait>;

// Requests.
struct Execute {
  std::vector<SequenceAction> actions;
  bool operator==(const Execute&) const = default;
};
struct Ping {
  bool operator==(const Ping&) const = default;
};
struct TestAccessibility {
  bool operator==(const TestAccessibility&) const = default;
};
using InputMessage = std::variant<Execute, Ping, TestAccessibility>;

// Answers.
struct Progress {
  std::uint64_t completed = 0;
  std::uint64_t total = 0;
};
struct Done {
  bool success = true;
  std::optional<std::string> error;
};
struct Pong {};
using OutputMessage = std::variant<Progress, Done, Pong>;

// Decodes one request line (without its line end). The error text ends with
// " at line 1 column N".
Result<InputMessage> decode_request(std::string_view line);

// Appends s as a JSON string literal (quotes included) in the answer encoding.
void append_json_string(std::string& out, std::string_view s);

// The compact JSON of an answer, without the line feed.
std::string encode_message(const OutputMessage& message);

// Writes the answer and a line feed to the answer stream and flushes it. Main thread only.
void send_message(const OutputMessage& message);

// UTC time of day as HH:MM:SS.mmm, from the log clock.
std::string timestamp();

// "[HH:MM:SS.mmm] [inkpress] message\n" on the diagnostic stream, written whole.
void log_line(std::string_view message);

// Error report types.
inline constexpr std::string_view kKeyPressError = "KeyPressError";
inline constexpr std::string_view kClipboardError = "ClipboardError";
inline constexpr std::string_view kImageError = "ImageError";

// The ERROR log line, then {"__kb_error__":true,"error_type":...,"message":...}.
void error_report(std::string_view type, std::string_view text);

// Where answers and diagnostics go (stdout and stderr unless a test redirects them).
void set_streams(std::FILE* answers, std::FILE* diagnostics);
// The clock that timestamps read (the system clock unless set); nullptr restores the default.
void set_log_clock(Clock* clock);

}  // namespace inkpress
