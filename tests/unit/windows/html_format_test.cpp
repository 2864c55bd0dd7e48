#include "common/windows/html_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using common::windows::html_format_document;
using common::windows::make_html_format;

// The offset a header names, read the way a Windows program reads it.
std::size_t offset(const std::string& format, const std::string& key) {
  const std::size_t at = format.find(key + ":");
  EXPECT_NE(at, std::string::npos) << key;
  return std::stoul(format.substr(at + key.size() + 1, 10));
}

std::string between(const std::string& format, const std::string& start, const std::string& end) {
  const std::size_t from = offset(format, start);
  return format.substr(from, offset(format, end) - from);
}

struct MadeCase {
  std::string document;
  std::string fragment;  // what StartFragment..EndFragment must hold
  std::string html;      // what StartHTML..EndHTML must hold
};

class MakeHtmlFormat : public testing::TestWithParam<MadeCase> {};

TEST_P(MakeHtmlFormat, OffsetsPointAtTheDocumentAndTheFragment) {
  const MadeCase& c = GetParam();
  const std::string format = make_html_format(c.document);
  EXPECT_TRUE(format.starts_with("Version:0.9\r\nStartHTML:"));
  EXPECT_EQ(offset(format, "StartHTML"), format.find('<'));
  EXPECT_EQ(offset(format, "EndHTML"), format.size());
  EXPECT_EQ(between(format, "StartFragment", "EndFragment"), c.fragment);
  EXPECT_EQ(between(format, "StartHTML", "EndHTML"), c.html);
  EXPECT_EQ(html_format_document(format), c.html);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MakeHtmlFormat,
    testing::Values(
        // inkpress's own document around the host's fragment
        MadeCase{"<html><head><meta charset=\"utf-8\"></head><body><b>bold</b></body></html>",
                 "<b>bold</b>",
                 "<html><head><meta charset=\"utf-8\"></head><body><!--StartFragment--><b>bold</b>"
                 "<!--EndFragment--></body></html>"},
        // offsets count bytes of UTF-8, not characters
        MadeCase{"<body>é ✓ 😀</body>", "é ✓ 😀",
                 "<body><!--StartFragment-->é ✓ 😀<!--EndFragment--></body>"},
        // attributes, capitals, and a </body> inside the fragment (the last one ends the body)
        MadeCase{"<BODY class=\"x\"><p>a</body>b</p></BODY>", "<p>a</body>b</p>",
                 "<BODY class=\"x\"><!--StartFragment--><p>a</body>b</p><!--EndFragment--></BODY>"},
        // no body (and <bodyx> is another element): wrapped whole
        MadeCase{"<bodyx>text</bodyx>", "<bodyx>text</bodyx>",
                 "<html><body><!--StartFragment--><bodyx>text</bodyx><!--EndFragment--></body>"
                 "</html>"},
        MadeCase{"", "", "<html><body><!--StartFragment--><!--EndFragment--></body></html>"}));

// "HTML Format" bytes: a header of ten-digit offsets (105 bytes long) and `html`.
std::string with_header(long start_html, long end_html, long start_fragment, long end_fragment,
                        const std::string& html) {
  char header[160];
  std::snprintf(header, sizeof header,
                "Version:0.9\r\nStartHTML:%010ld\r\nEndHTML:%010ld\r\nStartFragment:%010ld\r\n"
                "EndFragment:%010ld\r\n",
                start_html, end_html, start_fragment, end_fragment);
  return header + html;
}

struct ReadCase {
  std::string name;
  std::string bytes;
  std::optional<std::string> html;
};

class ReadHtmlFormat : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadHtmlFormat, GivesTheDocumentOrNothing) {
  EXPECT_EQ(html_format_document(GetParam().bytes), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ReadHtmlFormat,
    testing::Values(
        ReadCase{"DocumentByItsOffsets", with_header(105, 122, 111, 115, "<html>frag</html>"),
                 "<html>frag</html>"},
        ReadCase{"NoDocumentGivesTheFragment", with_header(-1, -1, 108, 112, "<a>frag</a>"),
                 "frag"},
        // what some programs write: a shorter header without padding
        ReadCase{"UnpaddedHeader",
                 "Version:1.0\r\nStartHTML:73\r\nEndHTML:84\r\nStartFragment:76\r\nEndFragment:"
                 "80\r\n<p>text</p>",
                 "<p>text</p>"},
        ReadCase{"OffsetsPastTheEnd", with_header(105, 999, 105, 999, "<b>x</b>"), std::nullopt},
        ReadCase{"StartInsideTheHeader", with_header(2, 110, 2, 110, "<b>x</b>"), std::nullopt},
        ReadCase{"EndBeforeStart", with_header(110, 105, 110, 105, "<b>x</b>"), std::nullopt},
        ReadCase{"NoHeader", "<b>bold</b>", std::nullopt},
        ReadCase{"NotANumber", "StartHTML:x\r\nEndHTML:y\r\n<b>", std::nullopt}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
