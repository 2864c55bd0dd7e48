#include "common/windows/text_format.h"
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using common::windows::from_clipboard_text;
using common::windows::to_clipboard_text;

struct ToClipboardCase {
  std::string utf8;
  std::u16string block;
};

class ToClipboardText : public testing::TestWithParam<ToClipboardCase> {};

TEST_P(ToClipboardText, WritesCrLfUtf16AndTheNul) {
  EXPECT_EQ(to_clipboard_text(GetParam().utf8), GetParam().block);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToClipboardText,
    testing::Values(ToClipboardCase{"a\nb", std::u16string(u"a\r\nb\0", 5)},
                    // a CR LF already there is kept, not doubled; a lone CR stays a CR
                    ToClipboardCase{"a\r\nb\rc\n\n", std::u16string(u"a\r\nb\rc\r\n\r\n\0", 11)},
                    ToClipboardCase{"\n", std::u16string(u"\r\n\0", 3)},
                    ToClipboardCase{"", std::u16string(u"\0", 1)},
                    // beyond the BMP as a surrogate pair; a byte that is no UTF-8 as U+FFFD
                    ToClipboardCase{"é😀\xff", std::u16string(u"é\xD83D\xDE00\xFFFD\0", 5)}));

TEST(FromClipboardText, StopsAtTheFirstNulAndKeepsLineEnds) {
  EXPECT_EQ(from_clipboard_text(std::u16string(u"one\r\ntwo\0garbage", 16)), "one\r\ntwo");
  EXPECT_EQ(from_clipboard_text(u"no terminator"), "no terminator");
}

TEST(FromClipboardText, AnUnpairedSurrogateBecomesTheReplacementCharacter) {
  EXPECT_EQ(from_clipboard_text(std::u16string(u"a\xD83D"
                                               u"b\xDE00",
                                               4)),
            "a\uFFFDb\uFFFD");
  EXPECT_EQ(from_clipboard_text(std::u16string(u"\xD83D\xDE00", 2)), "😀");
}

TEST(Utf16, RoundTripsEveryPlane) {
  const std::string text = "ASCII é ✓ 中 😀 \U0010FFFF";
  EXPECT_EQ(common::utf8::from_utf16(common::utf8::to_utf16(text)), text);
}

}  // namespace
