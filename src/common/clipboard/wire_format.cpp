#include "common/clipboard/wire_format.h"

#include <cstdint>

namespace common::clipboard {
namespace {

constexpr std::string_view kMagic = "clipboard-content-4\n";

void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool get_u64(std::string_view& in, std::uint64_t& value) {
  if (in.size() < 8) return false;
  value = 0;
  for (int i = 0; i < 8; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  }
  in.remove_prefix(8);
  return true;
}

void put_bytes(std::string& out, std::string_view bytes) {
  put_u64(out, bytes.size());
  out += bytes;
}

bool get_bytes(std::string_view& in, std::string_view& bytes) {
  std::uint64_t size = 0;
  if (!get_u64(in, size) || size > in.size()) return false;
  bytes = in.substr(0, size);
  in.remove_prefix(size);
  return true;
}

}  // namespace

std::string serialize(const Content& content) {
  std::string out;
  out.reserve(kMagic.size() + 32 + content.main_bytes().size() + content.plain_text().size());
  out += kMagic;
  put_u64(out, static_cast<std::uint64_t>(content.kind()));
  put_u64(out, static_cast<std::uint64_t>(content.history()));
  put_bytes(out, content.main_bytes());
  put_bytes(out, content.plain_text());
  return out;
}

std::shared_ptr<const Content> deserialize(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return nullptr;
  bytes.remove_prefix(kMagic.size());
  std::uint64_t kind = 0;
  std::uint64_t history_value = 0;
  std::string_view main, plain;
  if (!get_u64(bytes, kind) || !get_u64(bytes, history_value) || !get_bytes(bytes, main) ||
      !get_bytes(bytes, plain) || !bytes.empty() ||
      kind > static_cast<std::uint64_t>(Content::Kind::Png) ||
      history_value > static_cast<std::uint64_t>(History::Exclude)) {
    return nullptr;
  }
  const auto history = static_cast<History>(history_value);
  switch (static_cast<Content::Kind>(kind)) {
    case Content::Kind::Empty:
      return Content::empty();
    case Content::Kind::Text:
      return Content::text(std::string(plain), history);
    case Content::Kind::Html:
      return Content::html(std::string(main), std::string(plain), history);
    case Content::Kind::Png:
      return Content::png(std::string(main), history);
  }
  return nullptr;
}

}  // namespace common::clipboard
