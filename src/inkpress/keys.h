#pragma once
// Key and modifier names of key_press actions, and the validation pass that every execute
// request goes through before it touches the clipboard or the keyboard.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "inkpress/platform/platform.h"
#include "inkpress/protocol.h"

namespace inkpress {

using common::fail;
using common::MaybeError;
using common::Result;

// The key a name stands for. The name is lowercased (full Unicode lowercasing) but not trimmed:
// whether to trim is the caller's choice. A name that lowercases to exactly one byte is the
// character key of that ASCII character; anything else must be in the key table.
std::optional<Key> string_to_key(std::string_view name);

// Command, Control, Option or Shift for a modifier name (lowercased, never trimmed).
std::optional<NamedKey> string_to_modifier(std::string_view name);

// "VALIDATION_ERROR: " and the compact JSON object
// {"action_index":..,"action_type":..,"field":..,"reason":..,"value":..}.
std::string validation_error(std::uint64_t action_index, std::string_view action_type,
                             std::string_view field, std::string value, std::string_view reason);

// Checks every action in order; returns the validation error text of the first invalid one.
MaybeError validate_actions(const std::vector<SequenceAction>& actions);

// The macOS virtual key code (HIToolbox kVK_*) that a named key is posted as. Other backends map
// NamedKey themselves. ShortcutModifier is Command on macOS.
std::uint16_t mac_virtual_key_code(NamedKey key);

// How log lines call a key: named keys by name ("Command", "Return"), printable ASCII
// characters as themselves, any other character as U+XXXX.
std::string key_log_name(const Key& key);

// The request's tag of an action: "key_press", "paste_text", "paste_image" or "wait".
std::string_view action_tag(const SequenceAction& action);

// Unicode helpers on UTF-8 text (bytes that are not valid UTF-8 are kept as they are).
// Strips characters with the White_Space property from both ends.
std::string_view trim_unicode_whitespace(std::string_view text);
// Full lowercasing (unconditional mappings, so U+0130 becomes "i" and U+0307).
std::string unicode_lowercase(std::string_view text);

}  // namespace inkpress
