#include "common/windows/clipboard_formats.h"

#include <algorithm>

namespace common::windows {
namespace {

// The owner's live OLE data object: its clipboard window (ole32) or its marshalled interface
// (Wine's ole32), meaningless once another program owns the clipboard.
constexpr std::array<std::string_view, 2> kOwnerReferences = {"DataObject",
                                                              "Wine Marshalled DataObject"};

bool is_core_name(std::string_view name) {
  return std::any_of(kCoreNames.begin(), kCoreNames.end(),
                     [&](const CoreName& names) { return names.core == name; });
}

// CF_ and digits: a format by its number.
bool is_numbered(std::string_view name) {
  return name.size() > 3 && name.starts_with("CF_") &&
         name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

// The number of each listed name that gives one; 0 for the registered and the core names.
std::vector<std::uint32_t> listed_numbers(const std::vector<std::string>& listed) {
  std::vector<std::uint32_t> numbers;
  for (const std::string& name : listed) {
    const auto format = is_core_name(name) ? std::nullopt : format_of_name(name);
    numbers.push_back(format ? format->number : 0);
  }
  return numbers;
}

// Whether the system makes the format at `index` from another format listed with it.
bool is_conversion(std::size_t index, const std::vector<std::uint32_t>& numbers) {
  const auto listed_before = [&](std::uint32_t other) {
    return std::find(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(index),
                     other) != numbers.begin() + static_cast<std::ptrdiff_t>(index);
  };
  const auto listed = [&](std::uint32_t other) {
    return std::find(numbers.begin(), numbers.end(), other) != numbers.end();
  };
  switch (numbers[index]) {
    case kCfText:
    case kCfOemText:
    case kCfLocale:
      return listed(kCfUnicodeText);
    case kCfDib:
      return listed_before(kCfDibV5);
    case kCfDibV5:
      return listed_before(kCfDib);
    case kCfBitmap:
    case kCfPalette:
      return listed(kCfDib) || listed(kCfDibV5);
    case kCfEnhMetafile:
      return listed_before(kCfMetafilePict);
    case kCfMetafilePict:
      return listed_before(kCfEnhMetafile);
    default:
      return false;
  }
}

}  // namespace

std::string listed_format_name(std::uint32_t format, std::string_view registered) {
  for (const StandardFormat& standard : kStandardFormats) {
    if (standard.number == format) return std::string(standard.name);
  }
  // Listed by name only where the name leads back to this format by registering it.
  const auto named = format_of_name(registered);
  if (named && named->number == 0 && named->registered == registered) {
    return std::string(registered);
  }
  return "CF_" + std::to_string(format);
}

std::optional<std::string_view> core_format_name(std::string_view windows_name) {
  for (const CoreName& names : kCoreNames) {
    if (names.windows == windows_name) return names.core;
  }
  return std::nullopt;
}

std::optional<FormatName> format_of_name(std::string_view name) {
  for (const CoreName& names : kCoreNames) {
    if (names.core == name) name = names.windows;
  }
  if (name.empty()) return std::nullopt;
  for (const StandardFormat& standard : kStandardFormats) {
    if (standard.name == name) return FormatName{standard.number, {}};
  }
  if (!is_numbered(name)) return FormatName{0, name};
  const std::string_view digits = name.substr(3);
  if (digits.size() > 5) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) number = number * 10 + static_cast<std::uint32_t>(c - '0');
  if (number == 0 || number > kLastFormat) return std::nullopt;
  return FormatName{number, {}};
}

bool is_handle_format(std::uint32_t format) {
  switch (format) {
    case kCfBitmap:
    case kCfMetafilePict:
    case kCfPalette:
    case kCfEnhMetafile:
    case kCfOwnerDisplay:
    case kCfDspBitmap:
    case kCfDspMetafilePict:
    case kCfDspEnhMetafile:
      return true;
    default:
      return format >= kCfPrivateFirst && format <= kCfGdiObjLast;
  }
}

std::vector<std::string> snapshot_formats(std::vector<std::string> listed) {
  const std::vector<std::uint32_t> numbers = listed_numbers(listed);
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::string& name = listed[i];
    if (is_core_name(name) || numbers[i] == kCfOwnerDisplay || is_conversion(i, numbers) ||
        std::find(kOwnerReferences.begin(), kOwnerReferences.end(), name) !=
            kOwnerReferences.end()) {
      continue;
    }
    kept.push_back(std::move(name));
  }
  return kept;
}

clipboard::SnapshotRules snapshot_rules() {
  return clipboard::SnapshotRules{kSnapshotTextTypes, snapshot_formats};
}

}  // namespace common::windows
