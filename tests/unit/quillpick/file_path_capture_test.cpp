// File paths from the three pasteboard forms, and their merge.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillpick/file_path_capture.h"
#include "support/fake_platform.h"

namespace quillpick {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using testing::logged;

std::vector<std::string> extract(FakePlatform& p) {
  return getFilePathsFromClipboard(p.system_log(), *p.general_pasteboard());
}

TEST(FilePaths, TwoFilesInThreeFormsGiveTwoPaths) {
  FakePlatform p;
  p.set_pasteboard(
      {.text = "a b",
       .url_objects = std::vector<UrlObject>{{true, "/home/u/a b"}, {true, "/x/b"}},
       .item_file_urls =
           std::vector<std::optional<std::string>>{"file:///home/u/a%20b", "file://localhost/x/b"},
       .file_names = PropertyList{true, {"/home/u/a b", "/x/b"}}});
  EXPECT_THAT(extract(p), ElementsAre("/home/u/a b", "/x/b"));
  EXPECT_THAT(p.log_lines(),
              ElementsAre(logged("File path strategy #1 (readObjects NSURL): 2"),
                          logged("File path strategy #2 (pasteboardItems .fileURL): 2"),
                          logged("File path strategy #3 (NSFilenamesPboardType): 2"),
                          logged("Combined file path extraction: 2 unique path(s)")));
}

TEST(FilePaths, EachStrategyTakesOnlyWhatItExpects) {
  struct Case {
    const char* name;
    testing::PasteboardContent content;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"plain text only", {.text = "/not/a/file"}, {}},
      {"a non-URL element spoils strategy 1 only",
       {.url_objects = std::vector<UrlObject>{{true, "/a"}, {false, ""}},
        .file_names = PropertyList{true, {"/b"}}},
       {"/b"}},
      {"empty URL paths are dropped",
       {.url_objects = std::vector<UrlObject>{{true, ""}, {true, "/a"}}},
       {"/a"}},
      {"items: another scheme and unparsable text kept as they are, empty skipped",
       {.item_file_urls =
            std::vector<std::optional<std::string>>{"https://example.org/x", std::nullopt, "",
                                                    "not a url", "file:///ok"}},
       {"https://example.org/x", "not a url", "/ok"}},
      {"a property list that is not a list of strings",
       {.file_names = PropertyList{false, {"/ignored"}}},
       {}},
      {"names list: spaces trimmed, duplicates merged, empty dropped",
       {.file_names = PropertyList{true, {"/p", " /p ", "", " \t\n"}}},
       {"/p"}},
      {"garbage bytes are kept apart and never crash",
       {.item_file_urls = std::vector<std::optional<std::string>>{std::string("\xFF\xFE\0x", 4),
                                                                  "file://%ZZ%", "file:"},
        .file_names = PropertyList{true, {std::string("\xC3", 1), std::string("\0", 1)}}},
       {std::string("\xFF\xFE\0x", 4), "%ZZ%", std::string("\xC3", 1), std::string("\0", 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.set_pasteboard(c.content);
    EXPECT_EQ(extract(p), c.paths);
    if (c.paths.empty()) {
      EXPECT_THAT(p.log_lines(), IsEmpty());
    }
  }
}

TEST(DedupePaths, TrimsAndMergesCanonicallyEquivalentNamesOnly) {
  const std::string composed = "/d/caf\xC3\xA9";     // é as one code point
  const std::string decomposed = "/d/cafe\xCC\x81";  // e + combining acute
  struct Case {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const std::vector<Case> cases = {
      {"composed and decomposed are one, first form kept", {decomposed, composed}, {decomposed}},
      {"letter case stays apart", {"/d/A", "/d/a"}, {"/d/A", "/d/a"}},
      {"unicode white space and line breaks trimmed",
       {"\xE3\x80\x80/d/x\xC2\xA0", "\xE2\x80\xA8/d/x\r\n", "\xC2\x85"},
       {"/d/x"}},
      {"inner white space kept", {"/d/a b", "/d/a  b"}, {"/d/a b", "/d/a  b"}},
      {"zero-width space is not white space", {"\xE2\x80\x8B/d"}, {"\xE2\x80\x8B/d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dedupePaths(c.in), c.out);
  }
}

}  // namespace
}  // namespace quillpick
