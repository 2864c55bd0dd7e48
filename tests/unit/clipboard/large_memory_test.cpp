#include "common/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using common::kLargeBufferBytes;

constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

// A block that is not aligned gets small pages at its edges; one that is too short for its
// size is written past its end by the line reader.
TEST(LargeMemory, BlocksStartOnAHugePageAndHoldTheirWholeSize) {
  for (const std::size_t size : {kLargeBufferBytes, 5 * kLargeBufferBytes + 123}) {
    SCOPED_TRACE(size);
    char* block = common::allocate_large_block(size);
    ASSERT_NE(block, nullptr);
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePageBytes, 0U);
#endif
    std::memset(block, 'x', size);
    EXPECT_EQ(block[0], 'x');
    EXPECT_EQ(block[size - 1], 'x');
    common::free_large_block(block, size);
  }
}

TEST(LargeMemory, ReserveKeepsTheTextAndMakesRoomForTheSize) {
  for (const std::size_t size : {std::size_t{10}, kLargeBufferBytes + 1}) {
    SCOPED_TRACE(size);
    std::string text = "kept";
    common::reserve_large(text, size);
    EXPECT_EQ(text, "kept");
    EXPECT_GE(text.capacity(), size);
    const char* before = text.data();
    text.append(size - text.size(), 'y');
    EXPECT_EQ(text.data(), before);  // no reallocation while filling
  }
}

}  // namespace
