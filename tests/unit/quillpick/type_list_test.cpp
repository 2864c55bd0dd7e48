// The types line of the log: short lists in full, long ones cut with their count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillpick/pasteboard_services.h"

namespace quillpick {
namespace {

std::vector<std::string> numbered_types(std::size_t count) {
  std::vector<std::string> types;
  for (std::size_t i = 0; i < count; ++i) types.push_back("t" + std::to_string(i));
  return types;
}

std::string quoted_list(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? ", \"t" : "\"t") + std::to_string(i) + "\"";
  return out;
}

TEST(TypeList, ShortListsInFullLongOnesCutWithTheirCount) {
  struct Case {
    std::size_t count;
    std::string expected;
  };
  const Case cases[] = {
      {0, "[]"},
      {2, "[\"t0\", \"t1\"]"},
      {20, "[" + quoted_list(20) + "]"},
      {21, "[" + quoted_list(20) + ", ... (21 types)]"},
      {10000, "[" + quoted_list(20) + ", ... (10000 types)]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(formatTypeList(numbered_types(c.count)), c.expected);
  }
}

}  // namespace
}  // namespace quillpick
