#include "quillpick/json_writer.h"

#include <utf8proc.h>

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

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte < 0x20) {
        appendControlEscape(out, byte);
      } else if (byte == '"' || byte == '\\' || byte == '/') {
        out += '\\';
        out += static_cast<char>(byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++pos;
      continue;
    }
    utf8proc_int32_t cp = -1;
    const std::size_t window = text.size() - pos < 4 ? text.size() - pos : 4;
    const utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                         static_cast<utf8proc_ssize_t>(window), &cp);
    if (length <= 0) {
      out += kReplacementUtf8;
      ++pos;
      continue;
    }
    out.append(text.data() + pos, static_cast<std::size_t>(length));
    pos += static_cast<std::size_t>(length);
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
