#include "common/clipboard/encodings.h"

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace {

namespace clip = common::clipboard;

TEST(PlainText, OwnersBytesBecomeUtf8ByTheirType) {
  struct Case {
    const char* type;
    std::string bytes;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"UTF8_STRING", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"UTF8_STRING", "ok\xFF\xFE", std::nullopt},  // damaged: no text, not Latin-1 either
      {"UTF8_STRING", "\xC0\x80", std::nullopt},    // an overlong NUL
      {"STRING", "caf\xE9", "caf\xC3\xA9"},
      {"TEXT", "caf\xC3\xA9", "caf\xC3\xA9"},  // valid UTF-8 is taken as it is
      {"TEXT", "caf\xE9", "caf\xC3\xA9"},      // else as Latin-1
      {"COMPOUND_TEXT", "ascii only", "ascii only"},
      {"COMPOUND_TEXT", "\x1b%Gx", "\x1b%Gx"},
      {"COMPOUND_TEXT", "caf\xE9", std::nullopt},  // character sets are not followed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.bytes);
    EXPECT_EQ(clip::plain_text_to_utf8(c.type, c.bytes), c.text);
  }
}

TEST(Latin1, ConvertsBothWaysAndRefusesWhatItCannotCarry) {
  EXPECT_EQ(clip::utf8_to_latin1("\xC3\xBF\xC2\xA0x"), "\xFF\xA0x");
  EXPECT_EQ(clip::utf8_to_latin1("\xC4\x80"), std::nullopt);  // U+0100
  EXPECT_EQ(clip::utf8_to_latin1("\xC3"), std::nullopt);      // cut short
  EXPECT_EQ(clip::latin1_to_utf8("\xFF\xA0x"), "\xC3\xBF\xC2\xA0x");
}

TEST(Html, Utf16WithAByteOrderMarkIsConverted) {
  EXPECT_EQ(clip::html_to_utf8(std::string("\xFF\xFE<\0\xE9\0", 6)), "<\xC3\xA9");
  EXPECT_EQ(clip::html_to_utf8(std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)), "\xF0\x9F\x98\x80");
  EXPECT_EQ(clip::html_to_utf8(std::string("\xFF\xFE\x00\xD8", 4)), "\xEF\xBF\xBD");
  EXPECT_EQ(clip::html_to_utf8("\xEF\xBB\xBF<p>"), "<p>");
  EXPECT_EQ(clip::html_to_utf8("<p>"), "<p>");
}

TEST(UriList, CommentsAndEmptyLinesAreSkipped) {
  EXPECT_EQ(clip::uri_list_lines("# comment\r\nfile:///a\r\n\r\nfile:///b\n"),
            (std::vector<std::string>{"file:///a", "file:///b"}));
}

// Without this the paths of copied files come back as raw file:// strings.
TEST(FileUri, LocalPathsArePercentDecoded) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/user/a%20b.txt", "/home/user/a b.txt"},
      {"file:///tmp/%C3%A9t%C3%A9", "/tmp/\xC3\xA9t\xC3\xA9"},
      {"FILE:///tmp/x", "/tmp/x"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file:///tmp/bad%zzescape", std::nullopt},
      {"file:///tmp/cut%2", std::nullopt},
      {"file:///tmp/a%2Fb", std::nullopt},
      {"file:///tmp/nul%00", std::nullopt},
      {"file:///tmp/a#fragment", std::nullopt},
      {"https://example.org/a", std::nullopt},
      {"file:", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(clip::file_uri_to_path(c.uri), c.path);
  }
}

TEST(Utf8, ValidatesWhatIsWellFormedOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii longer than one word", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"abcdefgh\xE2\x82", false},  // cut short after a run of ASCII
      {"\x80", false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(common::utf8::is_valid(text), valid);
  }
  std::string out;
  common::utf8::append(out, U'\U0001F600');
  common::utf8::append(out, 0xD800);
  common::utf8::append(out, 0x110000);
  EXPECT_EQ(out, "\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
  out.clear();
  common::utf8::append_u00_escape(out, 0x1F);
  EXPECT_EQ(out, "\\u001f");
}

}  // namespace
