#include "common/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace common {
namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// More than a string adds to its capacity (the terminating null) and the allocator to a
// block it maps (its header, its rounding).
constexpr std::size_t kAllocatorOverhead = 128;

std::uintptr_t round_up(std::uintptr_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

std::uintptr_t round_down(std::uintptr_t value, std::size_t unit) {
  return value / unit * unit;
}

}  // namespace

void advise_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = round_up(address, kPageBytes);
  const std::uintptr_t last = round_down(address + size, kPageBytes);
  if (last <= first || last - first < kHugePageBytes) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void reserve_large(std::string& out, std::size_t size) {
  if (size < kLargeBufferBytes) {
    out.reserve(size);
    return;
  }
  // Sized so that the allocator's own mapping (the string's bytes and a few bytes of header)
  // spans whole huge pages: the kernel places an anonymous mapping of such a length on a
  // huge-page boundary, so the text starts inside its first huge page instead of after up to
  // 2 MiB of small ones. Elsewhere the size is merely generous.
  const std::size_t whole =
      static_cast<std::size_t>(round_up(size + kAllocatorOverhead, kHugePageBytes));
  out.reserve(whole - kAllocatorOverhead);
  advise_huge_pages(out.data(), out.capacity());
}

char* allocate_large_block(std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // Mapped with one huge page to spare, then trimmed to the aligned part.
  const std::size_t mapped = size + kHugePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, kHugePageBytes);
  const std::uintptr_t end = aligned + round_up(size, kPageBytes);
  if (aligned > start) munmap(raw, aligned - start);
  if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
  advise_huge_pages(reinterpret_cast<void*>(aligned), end - aligned);
  return reinterpret_cast<char*>(aligned);
#else
  return static_cast<char*>(std::malloc(size));
#endif
}

void free_large_block(char* block, [[maybe_unused]] std::size_t size) {
  if (block == nullptr) return;
#if defined(MADV_HUGEPAGE)
  munmap(block, round_up(size, kPageBytes));
#else
  std::free(block);
#endif
}

}  // namespace common
