// Whatever the pasteboard or the focused element holds, quillpick prints one valid JSON line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <random>

#include "quillpick/capture_flow.h"
#include "quillpick/rtf_to_html.h"
#include "support/fake_platform.h"

namespace quillpick {
namespace {

using testing::FakePlatform;

bool isValidUtf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    utf8proc_int32_t cp;
    const auto n = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
        static_cast<utf8proc_ssize_t>(std::min<std::size_t>(4, s.size() - pos)), &cp);
    if (n <= 0) return false;
    pos += static_cast<std::size_t>(n);
  }
  return true;
}

// One line, valid UTF-8, no raw control characters inside.
void expectOneCleanLine(const std::string& out) {
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_TRUE(std::none_of(out.begin(), out.end() - 1,
                           [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
  EXPECT_TRUE(isValidUtf8(out));
}

std::string hostileText(std::size_t size) {
  std::mt19937 random(7);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random());
  return text;
}

TEST(BadInput, HostileCopiedTextOf50MegabytesGivesOneValidLine) {
  FakePlatform p;
  p.set_selected_text_query({SelectedTextQuery::Outcome::Text, 0, ""});
  const std::string text = hostileText(50u << 20);
  p.on_copy({.content = {.text = text,
                         .html = std::string("<p>\xFF\0</p>", 9),
                         .item_file_urls = std::vector<std::optional<std::string>>{"", ""}}});
  testing::CapturedOutput out;
  getSelection(p, out.stream());
  const std::string line = out.text();
  expectOneCleanLine(line);
  EXPECT_GT(line.size(), text.size());
  EXPECT_THAT(line, ::testing::StartsWith("{\"success\":true,\"text\":\""));
}

TEST(BadInput, HostileAccessibilityTextAndGarbageFileListGiveValidLines) {
  const std::string garbage = hostileText(4096);
  {
    FakePlatform p;
    p.set_selected_text_query({SelectedTextQuery::Outcome::Text, 0, garbage});
    testing::CapturedOutput out;
    getSelection(p, out.stream());
    expectOneCleanLine(out.text());
  }
  {
    FakePlatform p;
    p.set_frontmost("file-manager");
    std::vector<std::string> names;
    for (std::size_t i = 0; i + 16 <= garbage.size(); i += 16)
      names.push_back(garbage.substr(i, 16));
    p.on_copy({.content = {.url_objects = std::vector<UrlObject>{{true, garbage}, {true, ""}},
                           .item_file_urls =
                               std::vector<std::optional<std::string>>(names.begin(), names.end()),
                           .file_names = PropertyList{true, names}}});
    testing::CapturedOutput out;
    getSelection(p, out.stream());
    expectOneCleanLine(out.text());
    EXPECT_THAT(out.text(), ::testing::HasSubstr("\"file_paths\":["));
  }
}

TEST(BadInput, RandomRtfConvertsToValidUtf8) {
  std::mt19937 random(11);
  const std::string alphabet = "{}\\'uc0123456789-abfiplrtxyz ;\x80\xE9\xFF\n";
  for (int round = 0; round < 2000; ++round) {
    std::string rtf = round % 2 ? "{\\rtf1\\ansicpg932 " : "{\\rtf1 ";
    const std::size_t length = random() % 300;
    for (std::size_t i = 0; i < length; ++i) rtf += alphabet[random() % alphabet.size()];
    const auto html = convertRtfToHtml(rtf);
    ASSERT_TRUE(html);
    ASSERT_TRUE(isValidUtf8(*html)) << rtf;
  }
}

}  // namespace
}  // namespace quillpick
