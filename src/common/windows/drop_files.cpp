#include "common/windows/drop_files.h"

#include <cstdint>

#include "common/utf8.h"

namespace common::windows {
namespace {

// DROPFILES: DWORD pFiles (offset of the list), POINT pt, BOOL fNC, BOOL fWide.
constexpr std::size_t kHeaderBytes = 20;

std::uint32_t read32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<std::vector<std::string>> wide_paths(std::string_view list) {
  std::vector<std::string> paths;
  std::u16string path;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(list[i]) |
                                            (static_cast<unsigned char>(list[i + 1]) << 8));
    if (unit != 0) {
      path += unit;
      continue;
    }
    if (path.empty()) return paths;  // the second NUL ends the list
    paths.push_back(common::utf8::from_utf16(path));
    path.clear();
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> ansi_paths(std::string_view list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != '\0') continue;
    if (i == start) return paths;
    std::string path;
    for (char c : list.substr(start, i - start)) utf8::append(path, static_cast<unsigned char>(c));
    paths.push_back(std::move(path));
    start = i + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> parse_drop_files(std::string_view block) {
  if (block.size() < kHeaderBytes) return std::nullopt;
  const std::uint32_t offset = read32(block, 0);
  if (offset < kHeaderBytes || offset > block.size()) return std::nullopt;
  const bool wide = read32(block, 16) != 0;
  const std::string_view list = block.substr(offset);
  return wide ? wide_paths(list) : ansi_paths(list);
}

}  // namespace common::windows
