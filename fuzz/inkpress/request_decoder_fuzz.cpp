// Feeds arbitrary bytes to the request decoder. Beyond the sanitizers' checks it asserts what
// the host relies on: every error text ends with a position inside the line, and every decoded
// string is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inkpress/json_reader.h"
#include "inkpress/protocol.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void check_position(std::string_view line, const std::string& error) {
  const std::size_t at = error.rfind(" at line ");
  require(at != std::string::npos && at > 0);
  const std::size_t column_at = error.find(" column ", at);
  require(column_at != std::string::npos);
  const std::string column = error.substr(column_at + 8);
  require(!column.empty() && column.find_first_not_of("0123456789") == std::string::npos);
  if (line.find('\n') == std::string_view::npos) {
    require(error.compare(at, 14, " at line 1 col") == 0);
    require(std::stoull(column) <= line.size());
  }
}

void check_text(std::string_view text) {
  require(inkpress::json::is_valid_utf8(text));
}

struct ActionCheck {
  void operator()(const inkpress::KeyPress& a) const {
    check_text(a.key);
    for (const auto& m : a.modifiers) check_text(m);
  }
  void operator()(const inkpress::PasteText& a) const {
    check_text(a.text);
    if (a.html) check_text(*a.html);
  }
  void operator()(const inkpress::PasteImage& a) const { check_text(a.base64_data); }
  void operator()(const inkpress::Wait&) const {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto decoded = inkpress::decode_request(line);
  if (!decoded) {
    check_position(line, decoded.error());
    return 0;
  }
  if (const auto* execute = std::get_if<inkpress::Execute>(&decoded.value())) {
    for (const auto& action : execute->actions) std::visit(ActionCheck{}, action);
  }
  return 0;
}
