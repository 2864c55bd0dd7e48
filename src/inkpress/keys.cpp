#include "inkpress/keys.h"

#include <utf8proc.h>

#include <array>
#include <unordered_set>

#include "common/utf8.h"
#include "common/visit.h"

namespace inkpress {
namespace {

struct KeyNameEntry {
  std::string_view name;
  NamedKey key;
};

constexpr std::array<KeyNameEntry, 45> kKeyNames{{
    {"enter", NamedKey::Return},
    {"return", NamedKey::Return},
    {"tab", NamedKey::Tab},
    {"space", NamedKey::Space},
    {"backspace", NamedKey::Backspace},
    {"delete", NamedKey::ForwardDelete},
    {"esc", NamedKey::Escape},
    {"escape", NamedKey::Escape},
    {"home", NamedKey::Home},
    {"end", NamedKey::End},
    {"pageup", NamedKey::PageUp},
    {"page_up", NamedKey::PageUp},
    {"pagedown", NamedKey::PageDown},
    {"page_down", NamedKey::PageDown},
    {"up", NamedKey::UpArrow},
    {"arrow_up", NamedKey::UpArrow},
    {"down", NamedKey::DownArrow},
    {"arrow_down", NamedKey::DownArrow},
    {"left", NamedKey::LeftArrow},
    {"arrow_left", NamedKey::LeftArrow},
    {"right", NamedKey::RightArrow},
    {"arrow_right", NamedKey::RightArrow},
    {"f1", NamedKey::F1},
    {"f2", NamedKey::F2},
    {"f3", NamedKey::F3},
    {"f4", NamedKey::F4},
    {"f5", NamedKey::F5},
    {"f6", NamedKey::F6},
    {"f7", NamedKey::F7},
    {"f8", NamedKey::F8},
    {"f9", NamedKey::F9},
    {"f10", NamedKey::F10},
    {"f11", NamedKey::F11},
    {"f12", NamedKey::F12},
    {"shift", NamedKey::Shift},
    {"ctrl", NamedKey::Control},
    {"control", NamedKey::Control},
    {"alt", NamedKey::Option},
    {"option", NamedKey::Option},
    {"cmd", NamedKey::Command},
    {"command", NamedKey::Command},
    {"meta", NamedKey::Command},
    {"super", NamedKey::Command},
    {"win", NamedKey::Command},
    {"windows", NamedKey::Command},
}};

struct NamedKeyInfo {
  std::string_view log_name;
  std::uint16_t mac_code;
};

// Indexed by NamedKey.
constexpr std::array<NamedKeyInfo, 31> kNamedKeyInfo{{
    {"Return", 0x24},
    {"Tab", 0x30},
    {"Space", 0x31},
    {"Backspace", 0x33},
    {"ForwardDelete", 0x75},
    {"Escape", 0x35},
    {"Home", 0x73},
    {"End", 0x77},
    {"PageUp", 0x74},
    {"PageDown", 0x79},
    {"UpArrow", 0x7E},
    {"DownArrow", 0x7D},
    {"LeftArrow", 0x7B},
    {"RightArrow", 0x7C},
    {"F1", 0x7A},
    {"F2", 0x78},
    {"F3", 0x63},
    {"F4", 0x76},
    {"F5", 0x60},
    {"F6", 0x61},
    {"F7", 0x62},
    {"F8", 0x64},
    {"F9", 0x65},
    {"F10", 0x6D},
    {"F11", 0x67},
    {"F12", 0x6F},
    {"Shift", 0x38},
    {"Control", 0x3B},
    {"Option", 0x3A},
    {"Command", 0x37},
    {"ShortcutModifier", 0x37},
}};
static_assert(kNamedKeyInfo.size() == static_cast<std::size_t>(NamedKey::ShortcutModifier) + 1);

bool is_white_space(utf8proc_int32_t cp) {
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  const auto category = utf8proc_category(cp);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

// Length of the UTF-8 sequence starting at `text[pos]` and its code point; -1 when invalid.
utf8proc_ssize_t decode_at(std::string_view text, std::size_t pos, utf8proc_int32_t& cp) {
  return utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                          static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::optional<NamedKey> find_key_name(std::string_view lowered) {
  for (const auto& entry : kKeyNames) {
    if (entry.name == lowered) return entry.key;
  }
  return std::nullopt;
}

struct ActionValidator {
  std::uint64_t index;

  MaybeError failure(std::string_view type, std::string_view field, std::string value,
                     std::string_view reason) const {
    return validation_error(index, type, field, std::move(value), reason);
  }

  MaybeError operator()(const KeyPress& action) const {
    if (trim_unicode_whitespace(action.key).empty()) {
      return failure("key_press", "key", action.key, "Key must not be empty");
    }
    if (!string_to_key(trim_unicode_whitespace(action.key))) {
      return failure("key_press", "key", action.key, "Unknown key");
    }
    std::unordered_set<std::string> seen;
    for (const auto& modifier : action.modifiers) {
      std::string normalized = unicode_lowercase(trim_unicode_whitespace(modifier));
      if (normalized.empty()) {
        return failure("key_press", "modifiers", modifier, "Modifier must not be empty");
      }
      // Looked up untrimmed on purpose: " shift" is not a modifier name.
      if (!string_to_modifier(modifier)) {
        return failure("key_press", "modifiers", modifier, "Unknown modifier");
      }
      // Names are compared, not keys: "cmd" and "command" together are accepted.
      if (!seen.insert(std::move(normalized)).second) {
        return failure("key_press", "modifiers", modifier, "Duplicate modifier");
      }
    }
    return std::nullopt;
  }

  MaybeError operator()(const PasteText& action) const {
    if (trim_unicode_whitespace(action.text).empty()) {
      return failure("paste_text", "text", action.text, "Text must not be empty");
    }
    return std::nullopt;
  }

  MaybeError operator()(const PasteImage& action) const {
    // The data itself is never echoed back, however long it is.
    if (trim_unicode_whitespace(action.base64_data).empty()) {
      return failure("paste_image", "base64_data", "<empty>", "Image data must not be empty");
    }
    return std::nullopt;
  }

  MaybeError operator()(const Wait&) const { return std::nullopt; }
};

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    utf8proc_int32_t cp = 0;
    const auto length = decode_at(text, begin, cp);
    if (length <= 0 || !is_white_space(cp)) break;
    begin += static_cast<std::size_t>(length);
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    utf8proc_int32_t cp = 0;
    const auto length = decode_at(text, start, cp);
    if (length <= 0 || start + static_cast<std::size_t>(length) != end || !is_white_space(cp)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string unicode_lowercase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (is_ascii(text)) {
    for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    utf8proc_int32_t cp = 0;
    const auto length = decode_at(text, pos, cp);
    if (length <= 0) {
      out += text[pos++];
      continue;
    }
    pos += static_cast<std::size_t>(length);
    // The one unconditional full mapping that is not a single code point (SpecialCasing.txt);
    // utf8proc only knows the simple mapping, which would give a bare "i".
    if (cp == 0x0130) {
      out += "i\xCC\x87";
      continue;
    }
    common::utf8::append(out, static_cast<char32_t>(utf8proc_tolower(cp)));
  }
  return out;
}

std::optional<Key> string_to_key(std::string_view name) {
  const std::string lowered = unicode_lowercase(name);
  if (lowered.size() == 1 && static_cast<unsigned char>(lowered[0]) < 0x80) {
    return CharacterKey{static_cast<char32_t>(lowered[0])};
  }
  if (auto named = find_key_name(lowered)) return *named;
  return std::nullopt;
}

std::optional<NamedKey> string_to_modifier(std::string_view name) {
  const std::string lowered = unicode_lowercase(name);
  if (lowered == "cmd" || lowered == "command" || lowered == "meta" || lowered == "super" ||
      lowered == "win" || lowered == "windows") {
    return NamedKey::Command;
  }
  if (lowered == "ctrl" || lowered == "control") return NamedKey::Control;
  if (lowered == "alt" || lowered == "option") return NamedKey::Option;
  if (lowered == "shift") return NamedKey::Shift;
  return std::nullopt;
}

std::string validation_error(std::uint64_t action_index, std::string_view action_type,
                             std::string_view field, std::string value, std::string_view reason) {
  std::string out = "VALIDATION_ERROR: {\"action_index\":";
  out += std::to_string(action_index);
  out += ",\"action_type\":";
  append_json_string(out, action_type);
  out += ",\"field\":";
  append_json_string(out, field);
  out += ",\"reason\":";
  append_json_string(out, reason);
  out += ",\"value\":";
  append_json_string(out, value);
  out += '}';
  return out;
}

MaybeError validate_actions(const std::vector<SequenceAction>& actions) {
  log_line("Validating " + std::to_string(actions.size()) + " action(s)");
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (auto error = common::visit(ActionValidator{i}, actions[i])) return error;
  }
  log_line("Action validation passed");
  return std::nullopt;
}

std::uint16_t mac_virtual_key_code(NamedKey key) {
  return kNamedKeyInfo[static_cast<std::size_t>(key)].mac_code;
}

std::string key_log_name(const Key& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) {
    return std::string(kNamedKeyInfo[static_cast<std::size_t>(*named)].log_name);
  }
  const char32_t c = std::get_if<CharacterKey>(&key)->character;
  if (c >= 0x21 && c < 0x7F) return std::string(1, static_cast<char>(c));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = "U+";
  const int digits = c > 0xFFFF ? 6 : 4;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) name += kHex[(c >> shift) & 0xF];
  return name;
}

std::string_view action_tag(const SequenceAction& action) {
  static constexpr std::string_view kTags[] = {"key_press", "paste_text", "paste_image", "wait"};
  return kTags[action.index()];
}

}  // namespace inkpress
