#include "quillpick/json_writer.h"

#include <array>

namespace quillpick {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

void appendControlEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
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
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
  }
}

// ASCII that is written as it is: everything from space up except '"', '\\' and '/'.
constexpr std::array<bool, 256> makePlainAscii() {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\' && c != '/';
  return table;
}
constexpr std::array<bool, 256> kPlainAscii = makePlainAscii();

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `p` (no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0.
std::size_t validSequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(p[i])) return 0;
  }
  return length;
}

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
    const std::size_t length = validSequenceLength(bytes + pos, size - pos);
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
