#include <gtest/gtest.h>

#include "common/linux/app_classes.h"
#include "common/utf8.h"
#include "common/x11/keyboard.h"
#include "quillpick/platform/linux/clipboard_pasteboard.h"

namespace {

struct UrlCase {
  const char* url;
  bool parsed;
  bool is_file_url;
  const char* path;
};

// File URLs as file managers put them on the clipboard: percent-encoded, sometimes with a host.
TEST(ParseUrl, DecodesFileUrlsAndTellsOtherStringsApart) {
  const UrlCase cases[] = {
      {"file:///home/user/a%20b.txt", true, true, "/home/user/a b.txt"},
      {"file:///tmp/%C3%A9t%C3%A9", true, true, "/tmp/\xC3\xA9t\xC3\xA9"},
      {"FILE:///tmp/x", true, true, "/tmp/x"},
      {"file://localhost/tmp/x", true, true, "/tmp/x"},
      {"https://example.org/a%20b", true, false, ""},
      {"file:///tmp/bad%zzescape", true, false, ""},
      {"/tmp/plain/path", false, false, ""},
      {"not a url", false, false, ""},
      {"", false, false, ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    quillpick::ParsedUrl parsed = quillpick::linux_desktop::parse_url_string(c.url);
    EXPECT_EQ(parsed.parsed, c.parsed);
    EXPECT_EQ(parsed.is_file_url, c.is_file_url);
    EXPECT_EQ(parsed.path, c.path);
  }
}

// WM_CLASS spellings differ in letter case between versions of one program.
TEST(WindowRoles, RecognisesFileManagersAndTerminalsByEitherSpelling) {
  EXPECT_TRUE(common::linux_desktop::is_file_manager_class("org.gnome.Nautilus"));
  EXPECT_TRUE(common::linux_desktop::is_file_manager_class("Thunar"));
  EXPECT_FALSE(common::linux_desktop::is_file_manager_class("Gedit"));
  EXPECT_FALSE(common::linux_desktop::is_file_manager_class("nautilus-extra"));

  // The class alone, or the instance alone, may give the terminal away.
  EXPECT_TRUE(
      common::linux_desktop::is_terminal_window_class("gnome-terminal-server", "Gnome-terminal"));
  EXPECT_TRUE(common::linux_desktop::is_terminal_window_class("xterm", "XTerm"));
  EXPECT_TRUE(common::linux_desktop::is_terminal_window_class("something", "kitty"));
  EXPECT_FALSE(common::linux_desktop::is_terminal_window_class("gedit", "Gedit"));
  EXPECT_TRUE(common::linux_desktop::is_terminal_window_class("Alacritty", "Alacritty"));
  EXPECT_FALSE(common::linux_desktop::is_terminal_window_class("e2e_textwin", "E2e_textwin"));
  // Keyed like a terminal: Control+V is not their paste.
  EXPECT_TRUE(common::linux_desktop::is_terminal_window_class("gvim", "Gvim"));
}

// The WM_CLASS the real terminals (and other applications keyed like one) of the end-to-end
// tests set, and the family each belongs to.
TEST(WindowRoles, TerminalFamiliesOfTheTerminalsTriedForReal) {
  const struct {
    const char* instance;
    const char* class_name;
    const char* family;
  } cases[] = {
      {"xterm", "XTerm", "xterm"},          {"urxvt", "URxvt", "rxvt"},
      {"st-256color", "st-256color", "st"}, {"xfce4-terminal", "Xfce4-terminal", "vte"},
      {"kitty", "kitty", "kitty"},          {"emacs", "Emacs", "emacs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.class_name);
    auto family = common::linux_desktop::terminal_family(c.instance, c.class_name);
    ASSERT_TRUE(family.has_value());
    EXPECT_EQ(family->name, c.family);
    EXPECT_EQ(family->paste_chord, common::linux_desktop::PasteChord::ShiftInsert);
  }
}

TEST(DescribeCharacter, NamesTheCodePointAndShowsPrintableCharacters) {
  EXPECT_EQ(common::utf8::describe_character(U'\u00e9'), "U+00E9 '\xC3\xA9'");
  EXPECT_EQ(common::utf8::describe_character(U'\U0001F600'), "U+1F600 '\xF0\x9F\x98\x80'");
  EXPECT_EQ(common::utf8::describe_character(U'\t'), "U+0009");
}

}  // namespace
