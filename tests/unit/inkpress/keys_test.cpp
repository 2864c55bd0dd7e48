#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inkpress/keys.h"
#include "support/captured_streams.h"

namespace inkpress {
namespace {

using ::testing::ElementsAre;

TEST(KeyNames, NamedKeysInAnyLetterCase) {
  const std::vector<std::pair<std::string, NamedKey>> cases = {
      {"enter", NamedKey::Return},
      {"RETURN", NamedKey::Return},
      {"Tab", NamedKey::Tab},
      {"space", NamedKey::Space},
      {"backspace", NamedKey::Backspace},
      {"delete", NamedKey::ForwardDelete},
      {"Esc", NamedKey::Escape},
      {"escape", NamedKey::Escape},
      {"home", NamedKey::Home},
      {"end", NamedKey::End},
      {"PageUp", NamedKey::PageUp},
      {"page_up", NamedKey::PageUp},
      {"pagedown", NamedKey::PageDown},
      {"PAGE_DOWN", NamedKey::PageDown},
      {"up", NamedKey::UpArrow},
      {"arrow_up", NamedKey::UpArrow},
      {"down", NamedKey::DownArrow},
      {"arrow_down", NamedKey::DownArrow},
      {"left", NamedKey::LeftArrow},
      {"arrow_left", NamedKey::LeftArrow},
      {"right", NamedKey::RightArrow},
      {"arrow_right", NamedKey::RightArrow},
      {"F1", NamedKey::F1},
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
      {"Windows", NamedKey::Command},
  };
  for (const auto& [name, key] : cases) {
    EXPECT_EQ(string_to_key(name), Key(key)) << name;
  }
}

TEST(KeyNames, SingleBytesAreCharacterKeysAfterLowercasing) {
  const std::vector<std::pair<std::string, char32_t>> cases = {
      {"a", U'a'},
      {"A", U'a'},
      {"7", U'7'},
      {";", U';'},
      {" ", U' '},
      // KELVIN SIGN lowercases to the one-byte "k".
      {"\xE2\x84\xAA", U'k'},
  };
  for (const auto& [name, character] : cases) {
    EXPECT_EQ(string_to_key(name), Key(CharacterKey{character})) << name;
  }
}

TEST(KeyNames, RejectedNames) {
  const std::vector<std::string> rejected = {
      "",
      "\xC3\xA9",  // é: one character, two bytes
      // İ lowercases to "i" + U+0307 (three bytes), not to the one-byte "i".
      "\xC4\xB0",
      "f13",
      "capslock",
      "fn",
      "help",
      "right_shift",
      "ab",
      " a",
      "return ",
      "enter\n",
  };
  for (const auto& name : rejected) {
    EXPECT_EQ(string_to_key(name), std::nullopt) << name;
  }
}

TEST(ModifierNames, TableAndNoTrimming) {
  const std::vector<std::pair<std::string, std::optional<NamedKey>>> cases = {
      {"cmd", NamedKey::Command},  {"COMMAND", NamedKey::Command},
      {"meta", NamedKey::Command}, {"super", NamedKey::Command},
      {"win", NamedKey::Command},  {"windows", NamedKey::Command},
      {"Ctrl", NamedKey::Control}, {"control", NamedKey::Control},
      {"alt", NamedKey::Option},   {"OPTION", NamedKey::Option},
      {"shift", NamedKey::Shift},  {" shift", std::nullopt},
      {"shift ", std::nullopt},    {"", std::nullopt},
      {"fn", std::nullopt},        {"return", std::nullopt},
      {"a", std::nullopt},
  };
  for (const auto& [name, modifier] : cases) {
    EXPECT_EQ(string_to_modifier(name), modifier) << name;
  }
}

TEST(UnicodeText, TrimsWhiteSpacePropertyOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" \t\r\n\v\f a b \t", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},              // NO-BREAK SPACE, IDEOGRAPHIC SPACE
      {"\xC2\x85x\xE2\x80\xA8\xE2\x80\xA9", "x"},  // NEL, LINE and PARAGRAPH SEPARATOR
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // ZERO WIDTH SPACE is not white space
      {"\x1Fx", "\x1Fx"},                          // nor is UNIT SEPARATOR
      {"\xC3\xA9 ", "\xC3\xA9"},
      {"   ", ""},
  };
  for (const auto& [text, trimmed] : cases) {
    EXPECT_EQ(trim_unicode_whitespace(text), trimmed) << text;
  }
}

TEST(UnicodeText, FullLowercasing) {
  EXPECT_EQ(unicode_lowercase("MiXeD 1"), "mixed 1");
  EXPECT_EQ(unicode_lowercase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(unicode_lowercase("\xC4\xB0"), "i\xCC\x87");
  EXPECT_EQ(unicode_lowercase("\xE2\x84\xAA"), "k");
  EXPECT_EQ(unicode_lowercase("a\xFF"
                              "B"),
            "a\xFF"
            "b");  // invalid bytes are kept
}

TEST(ValidationErrorText, CompactObjectInFixedOrder) {
  EXPECT_EQ(validation_error(3, "key_press", "key", "q\"\xC3\xA9", "Unknown key"),
            "VALIDATION_ERROR: {\"action_index\":3,\"action_type\":\"key_press\",\"field\":\"key\","
            "\"reason\":\"Unknown key\",\"value\":\"q\\\"\xC3\xA9\"}");
}

std::string error(std::uint64_t index, std::string type, std::string field, std::string reason,
                  std::string value) {
  return validation_error(index, type, field, value, reason);
}

KeyPress key(std::string name, std::vector<std::string> modifiers = {}) {
  return KeyPress{std::move(name), std::move(modifiers), 0};
}

TEST(ValidationPass, FirstInvalidActionIsReported) {
  struct Case {
    std::string name;
    std::vector<SequenceAction> actions;
    MaybeError expected;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, std::nullopt},
      {"valid mix",
       {key(" return "), key("A", {"cmd", "command"}), PasteText{"x", std::nullopt, 0},
        PasteImage{"AAAA", 0}, Wait{0}},
       std::nullopt},
      {"blank key", {key(" ")}, error(0, "key_press", "key", "Key must not be empty", " ")},
      {"unknown key", {key("\xC3\xA9")}, error(0, "key_press", "key", "Unknown key", "\xC3\xA9")},
      {"modifier differing only in case",
       {key("v", {"cmd", "CMD"})},
       error(0, "key_press", "modifiers", "Duplicate modifier", "CMD")},
      {"duplicate detected after trimming",
       {key("v", {"shift", "Shift"})},
       error(0, "key_press", "modifiers", "Duplicate modifier", "Shift")},
      {"modifier with leading space",
       {key("v", {" shift"})},
       error(0, "key_press", "modifiers", "Unknown modifier", " shift")},
      {"empty modifier",
       {key("v", {""})},
       error(0, "key_press", "modifiers", "Modifier must not be empty", "")},
      {"blank modifier",
       {key("v", {"  "})},
       error(0, "key_press", "modifiers", "Modifier must not be empty", "  ")},
      {"blank text",
       {PasteText{" \n ", "<b>x</b>", 0}},
       error(0, "paste_text", "text", "Text must not be empty", " \n ")},
      {"blank image data is never echoed",
       {PasteImage{"   ", 0}},
       error(0, "paste_image", "base64_data", "Image data must not be empty", "<empty>")},
      {"second and third invalid",
       {Wait{5}, key("nope"), PasteText{"", std::nullopt, 0}},
       error(1, "key_press", "key", "Unknown key", "nope")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CapturedStreams streams;
    EXPECT_EQ(validate_actions(c.actions), c.expected);
    const auto messages = streams.log_messages();
    const std::string first = "Validating " + std::to_string(c.actions.size()) + " action(s)";
    if (c.expected) {
      EXPECT_THAT(messages, ElementsAre(first));
    } else {
      EXPECT_THAT(messages, ElementsAre(first, "Action validation passed"));
    }
  }
}

TEST(KeyCodes, MacVirtualKeyCodesOfTheTable) {
  EXPECT_EQ(mac_virtual_key_code(NamedKey::Return), 0x24);
  EXPECT_EQ(mac_virtual_key_code(NamedKey::ForwardDelete), 0x75);
  EXPECT_EQ(mac_virtual_key_code(NamedKey::F1), 0x7A);
  EXPECT_EQ(mac_virtual_key_code(NamedKey::F12), 0x6F);
  EXPECT_EQ(mac_virtual_key_code(NamedKey::Command), 0x37);
  EXPECT_EQ(mac_virtual_key_code(NamedKey::ShortcutModifier), 0x37);
}

TEST(KeyLogNames, NamedPrintableAndOtherCharacters) {
  EXPECT_EQ(key_log_name(NamedKey::PageDown), "PageDown");
  EXPECT_EQ(key_log_name(CharacterKey{U'v'}), "v");
  EXPECT_EQ(key_log_name(CharacterKey{U' '}), "U+0020");
  EXPECT_EQ(key_log_name(CharacterKey{U'\x01'}), "U+0001");
}

}  // namespace
}  // namespace inkpress
