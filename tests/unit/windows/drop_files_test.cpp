#include "common/windows/drop_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using common::windows::parse_drop_files;
using Paths = std::vector<std::string>;

// A DROPFILES header (list at `offset`, wide or not) followed by `list`.
std::string drop_files(std::string list, bool wide, std::uint32_t offset = 20) {
  std::string block(20, '\0');
  for (int i = 0; i < 4; ++i) block[i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
  block[16] = wide ? 1 : 0;
  block.resize(offset, '\0');
  return block + list;
}

// A header alone whose list offset is `offset`.
std::string header_only(std::uint32_t offset) {
  std::string block(20, '\0');
  block[0] = static_cast<char>(offset & 0xFF);
  block[16] = 1;
  return block;
}

std::string wide(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

struct DropCase {
  std::string name;
  std::string block;
  std::optional<Paths> paths;
};

class ParseDropFiles : public testing::TestWithParam<DropCase> {};

TEST_P(ParseDropFiles, ReadsThePathsInOrder) {
  EXPECT_EQ(parse_drop_files(GetParam().block), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ParseDropFiles,
    testing::Values(
        DropCase{"Wide",
                 drop_files(wide(std::u16string(u"C:\\a b.txt\0D:\\ünï\\😀.png\0\0", 27)), true),
                 Paths{"C:\\a b.txt", "D:\\ünï\\😀.png"}},
        DropCase{"AnsiIsLatin1", drop_files(std::string("C:\\caf\xe9.txt\0\0", 14), false),
                 Paths{"C:\\café.txt"}},
        DropCase{"ListAfterAPaddedHeader",
                 drop_files(wide(std::u16string(u"C:\\x\0\0", 6)), true, 24), Paths{"C:\\x"}},
        DropCase{"Empty", drop_files(std::string(2, '\0'), true), Paths{}},
        DropCase{"Unterminated", drop_files(wide(u"C:\\x"), true), std::nullopt},
        DropCase{"OffsetOutside", header_only(255), std::nullopt},
        DropCase{"OffsetInsideTheHeader", header_only(4) + std::string(4, '\0'), std::nullopt},
        DropCase{"TooShort", std::string(10, '\0'), std::nullopt}),
    [](const testing::TestParamInfo<DropCase>& info) { return info.param.name; });

}  // namespace
