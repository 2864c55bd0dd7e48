// The portable RTF reader: what text and formatting survive, and that bad input stays harmless.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillpick/rtf_to_html.h"

namespace quillpick {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The part between <body> and </body>.
std::string body(std::string_view rtf) {
  const std::optional<std::string> html = convertRtfToHtml(rtf);
  if (!html) return "(not RTF)";
  const std::size_t start = html->find("<body>\n");
  const std::size_t end = html->rfind("</body>");
  if (start == std::string::npos || end == std::string::npos) return "(no body)";
  return html->substr(start + 7, end - start - 7);
}

TEST(RtfToHtml, IsAWholeUtf8Document) {
  const auto html = convertRtfToHtml("{\\rtf1\\ansi Hi}");
  ASSERT_TRUE(html);
  EXPECT_THAT(*html, StartsWith("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">"));
  EXPECT_THAT(*html, HasSubstr("<body>\n<p>Hi</p>\n</body>\n</html>\n"));
}

TEST(RtfToHtml, TextAndBreaks) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"paragraphs, empty one kept", "{\\rtf1 one\\par\\par two\\par}",
       "<p>one</p>\n<p><br></p>\n<p>two</p>\n"},
      {"line break and tab", "{\\rtf1 a\\line b\\tab c}", "<p>a<br>b\tc</p>\n"},
      {"line endings in the source are not text", "{\\rtf1 a\r\nb\nc}", "<p>abc</p>\n"},
      {"escaped backslash before a line break is a paragraph", "{\\rtf1 a\\\nb}",
       "<p>a</p>\n<p>b</p>\n"},
      {"html special characters escaped", "{\\rtf1 <a href=\"x\">&amp;</a>}",
       "<p>&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;</p>\n"},
      {"control symbols", "{\\rtf1 \\{x\\}\\\\ a\\~b\\-c\\_d}",
       "<p>{x}\\ a\xC2\xA0"
       "bc\xE2\x80\x91"
       "d</p>\n"},
      {"named characters", "{\\rtf1 \\ldblquote q\\rdblquote \\emdash\\bullet}",
       "<p>\xE2\x80\x9Cq\xE2\x80\x9D\xE2\x80\x94\xE2\x80\xA2</p>\n"},
      {"delimiting space eaten, second one kept", "{\\rtf1\\b  x}", "<p><b> x</b></p>\n"},
      {"text after the document group ignored", "{\\rtf1 in} out", "<p>in</p>\n"},
      {"unknown words ignored, text kept", "{\\rtf1\\fooBar12 \\pard\\qc x}", "<p>x</p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(c.rtf), c.body);
  }
}

TEST(RtfToHtml, CharacterFormattingAndColours) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"bold and italic in groups", "{\\rtf1 a{\\b b{\\i c}}d}",
       "<p>a<b>b</b><b><i>c</i></b>d</p>\n"},
      {"toggles with zero", "{\\rtf1\\b x\\b0 y\\ul z\\ulnone w\\strike s\\strike0}",
       "<p><b>x</b>y<u>z</u>w<s>s</s></p>\n"},
      {"plain resets", "{\\rtf1\\b\\i x\\plain y}", "<p><b><i>x</i></b>y</p>\n"},
      {"colour from the table, auto entry none",
       "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
       "\\cf1 r\\cf2 b\\cf0 n\\cf9 o}",
       "<p><span style=\"color:#ff0000\">r</span><span style=\"color:#0080ff\">b</span>no</p>\n"},
      {"formatting does not leak out of a paragraph", "{\\rtf1{\\b x\\par y}z}",
       "<p><b>x</b></p>\n<p><b>y</b>z</p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(c.rtf), c.body);
  }
}

TEST(RtfToHtml, DestinationsThatAreNotText) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red1\\green2\\blue3;}"
      "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}{\\*\\generator G;}"
      "{\\*\\expandedcolortbl;;}{\\header H}{\\pict\\pngblip 89504e47}"
      "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} body"
      "{\\*\\unknowndest {nested \\b text}}.}";
  EXPECT_EQ(body(rtf), "<p>link body.</p>\n");
}

TEST(RtfToHtml, CodePagesAndUnicode) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"1252 by default, hex and raw bytes", "{\\rtf1\\ansi caf\\'e9 \x80 \\'93q\\'94}",
       "<p>caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D</p>\n"},
      {"1251 from ansicpg", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}",
       "<p>\xD0\x9F\xD1\x80\xD0\xB8</p>\n"},
      {"1253 greek", "{\\rtf1\\ansicpg1253 \\'e1}", "<p>\xCE\xB1</p>\n"},
      {"font charset overrides the document page",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 B;}}\\f1 \\'e4\\f0 \\'e4}",
       "<p>\xD0\xB4\xC3\xA4</p>\n"},
      {"mac roman", "{\\rtf1\\mac \\'8e}", "<p>\xC3\xA9</p>\n"},
      {"double-byte page 932", "{\\rtf1\\ansicpg932 \\'82\\'a0}", "<p>\xE3\x81\x82</p>\n"},
      {"unicode with one fallback char", "{\\rtf1 \\u8364?x}",
       "<p>\xE2\x82\xAC"
       "x</p>\n"},
      {"negative value wraps", "{\\rtf1 \\u-3913?}", "<p>\xEF\x82\xB7</p>\n"},
      {"uc2 skips a hex pair", "{\\rtf1\\uc2 \\u26085\\'93\\'fax}", "<p>\xE6\x97\xA5x</p>\n"},
      {"uc0 skips nothing", "{\\rtf1\\uc0 \\u233 e}",
       "<p>\xC3\xA9"
       "e</p>\n"},
      {"fallback skipping stops at a group end", "{\\rtf1{\\uc3 \\u233}ab}",
       "<p>\xC3\xA9"
       "ab</p>\n"},
      {"surrogate pair joined", "{\\rtf1 \\u-10179?\\u-8704?}", "<p>\xF0\x9F\x98\x80</p>\n"},
      {"lone surrogate replaced", "{\\rtf1 \\u-10179?x}", "<p>\xEF\xBF\xBDx</p>\n"},
      {"undefined 1252 byte replaced", "{\\rtf1 \\'81}", "<p>\xEF\xBF\xBD</p>\n"},
      {"controls dropped", std::string("{\\rtf1 a\\'01\0b\\u7?c}", 21), "<p>abc</p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(c.rtf), c.body);
  }
}

TEST(RtfToHtml, MalformedInputIsReadAsFarAsItGoes) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"not RTF", "hello", "(not RTF)"},
      {"empty", "", "(not RTF)"},
      {"unclosed groups", "{\\rtf1 a{\\b b", "<p>a<b>b</b></p>\n"},
      {"extra closing braces", "{\\rtf1 a}}}", "<p>a</p>\n"},
      {"backslash at the very end", "{\\rtf1 a\\", "<p>a</p>\n"},
      {"broken hex escape", "{\\rtf1 a\\'zq\\'4}", "<p>azq4</p>\n"},
      {"bin skips its bytes", "{\\rtf1 a\\bin3 }}}b}", "<p>ab</p>\n"},
      {"bin longer than the input", "{\\rtf1 a\\bin999999999999 xyz", "<p>a</p>\n"},
      // The value is clamped and then cut to 16 bits; the fallback count to 64, which swallows
      // the rest.
      {"huge parameters", "{\\rtf1\\uc99999999999\\u99999999999 a\\cf-99999999999 b}",
       "<p>\xEF\xBF\xBF</p>\n"},
      {"unknown code page falls back", "{\\rtf1\\ansicpg77777 \\'e9}", "<p>\xC3\xA9</p>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(c.rtf), c.body);
  }
}

TEST(RtfToHtml, DeepNestingNeedsNoCallStack) {
  const std::size_t depth = 2'000'000;
  std::string rtf = "{\\rtf1 ";
  rtf.append(depth, '{');
  rtf += "\\b deep";
  rtf.append(depth, '}');
  rtf += " after}";
  EXPECT_EQ(body(rtf), "<p><b>deep</b> after</p>\n");
}

}  // namespace
}  // namespace quillpick
