#include "quillpick/json_writer.h"

#include <array>

#include "common/utf8.h"

namespace quillpick {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

void appendControlEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      common::utf8::append_u00_escape(out, byte);
  }
}

// ASCII that is written as it is: everything from space up except '"', '\\' and '/'.
constexpr std::array<bool, 256> makePlainAscii() {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\' && c != '/';
  return table;
}
constexpr std::array<bool, 256> kPlainAscii = makePlainAscii();

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    std::size_t run = pos;
    while (run < size && kPlainAscii[bytes[run]]) ++run;
    out.append(text.data() + pos, run - pos);
    pos = run;
    if (pos == size) break;
    const unsigned char byte = bytes[pos];
    if (byte < 0x80) {
      if (byte < 0x20) {
        appendControlEscape(out, byte);
      } else {
        out += '\\';
        out += static_cast<char>(byte);
      }
      ++pos;
      continue;
    }
    const std::size_t length = common::utf8::sequence_length(text, pos);
    if (length == 0) {
      out += kReplacementUtf8;
      ++pos;
      continue;
    }
    out.append(text.data() + pos, length);
    pos += length;
  }
  out += '"';
}

void JsonObjectWriter::beginMember(std::string_view name) {
  if (!body_.empty()) body_ += ',';
  appendJsonString(body_, name);
  body_ += ':';
}

JsonObjectWriter& JsonObjectWriter::add(std::string_view name, bool value) {
  beginMember(name);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObjectWriter& JsonObjectWriter::add(std::string_view name, std::string_view value) {
  beginMember(name);
  appendJsonString(body_, value);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::add(std::string_view name,
                                        const std::vector<std::string>& values) {
  beginMember(name);
  body_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) body_ += ',';
    appendJsonString(body_, values[i]);
  }
  body_ += ']';
  return *this;
}

std::string JsonObjectWriter::finish() const {
  return "{" + body_ + "}";
}

}  // namespace quillpick
