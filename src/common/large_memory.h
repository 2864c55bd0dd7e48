#pragma once
// Memory for buffers of many megabytes (a pasted text on its way from the request line to the
// clipboard). On virtual machines every first touch of a 4 KiB page costs ~10 µs, so receiving
// 5 MB into fresh pages took ~60 ms; backed by transparent huge pages where the kernel allows
// them (one fault per 2 MiB), the same took ~3 ms. Where huge pages are off or unknown, these
// behave like ordinary allocations.

#include <cstddef>
#include <memory>
#include <string>

namespace common {

// Below this a buffer is left to the ordinary allocator: its pages are too few to matter.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{1} << 20;

// An immutable text shared by its holders (a clipboard content, the record of what to restore)
// instead of copied between them.
using SharedText = std::shared_ptr<const std::string>;

// Asks for huge pages for the whole 2 MiB blocks inside [data, data + size). A hint only: the
// contents are unchanged and a refusal is ignored.
void advise_huge_pages(void* data, std::size_t size);

// out.reserve(size), with the reserved memory advised as above when it is large. Up to 2 MiB
// more is reserved then, so that the allocation covers whole huge pages.
void reserve_large(std::string& out, std::size_t size);

// A block of `size` bytes aligned to 2 MiB (so that it is huge pages from end to end), or null
// when the memory is not there. Only for sizes of at least kLargeBufferBytes; give it back with
// free_large_block and the same size.
char* allocate_large_block(std::size_t size);
void free_large_block(char* block, std::size_t size);

}  // namespace common
