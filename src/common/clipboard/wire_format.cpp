#include "common/clipboard/wire_format.h"

#include <cstdint>

namespace common::clipboard {
namespace {

// The version in the first line changes with every change of the layout, so that a keeper and a
// program of different builds never take each other's bytes for content.
constexpr std::string_view kMagic = "clipboard-content-5\n";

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

// A saved content's forms: their count, then each one's name, label, whether it has bytes of
// its own (a plain-text name has none) and its bytes.
void put_saved_forms(std::string& out, const std::vector<SavedForm>& forms) {
  put_u64(out, forms.size());
  for (const SavedForm& form : forms) {
    put_bytes(out, form.name);
    put_bytes(out, form.type);
    put_u64(out, form.bytes ? 1 : 0);
    put_bytes(out, form.bytes ? std::string_view(*form.bytes) : std::string_view());
  }
}

bool get_saved_forms(std::string_view& in, std::vector<SavedForm>& forms) {
  std::uint64_t count = 0;
  if (!get_u64(in, count)) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string_view name, type, bytes;
    std::uint64_t has_bytes = 0;
    if (!get_bytes(in, name) || !get_bytes(in, type) || !get_u64(in, has_bytes) || has_bytes > 1 ||
        !get_bytes(in, bytes)) {
      return false;
    }
    forms.push_back({std::string(name), std::string(type),
                     has_bytes ? std::make_shared<const std::string>(bytes) : nullptr, 0});
  }
  return true;
}

std::size_t saved_size(const std::vector<SavedForm>& forms) {
  std::size_t size = 8;
  for (const SavedForm& form : forms) {
    size += 32 + form.name.size() + form.type.size() + (form.bytes ? form.bytes->size() : 0);
  }
  return size;
}

}  // namespace

std::string serialize(const Content& content) {
  std::string out;
  out.reserve(kMagic.size() + 32 + content.main_bytes().size() + content.plain_text().size() +
              saved_size(content.saved_forms()));
  out += kMagic;
  put_u64(out, static_cast<std::uint64_t>(content.kind()));
  put_u64(out, static_cast<std::uint64_t>(content.history()));
  put_bytes(out, content.main_bytes());
  put_bytes(out, content.plain_text());
  put_saved_forms(out, content.saved_forms());
  return out;
}

std::shared_ptr<const Content> deserialize(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return nullptr;
  bytes.remove_prefix(kMagic.size());
  std::uint64_t kind = 0;
  std::uint64_t history_value = 0;
  std::string_view main, plain;
  std::vector<SavedForm> saved;
  if (!get_u64(bytes, kind) || !get_u64(bytes, history_value) || !get_bytes(bytes, main) ||
      !get_bytes(bytes, plain) || !get_saved_forms(bytes, saved) || !bytes.empty() ||
      kind > static_cast<std::uint64_t>(Content::Kind::Saved) ||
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
    case Content::Kind::Saved:
      if (saved.empty()) return Content::empty();
      return std::make_shared<const Content>(std::move(saved),
                                             std::make_shared<const std::string>(plain), history);
  }
  return nullptr;
}

}  // namespace common::clipboard
