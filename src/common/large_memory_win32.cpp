// Windows gives large allocations fresh pages of its own and has no transparent huge pages to
// ask for (large pages need a privilege ordinary users lack), so these are ordinary
// allocations there.
#include "common/large_memory.h"

#include <cstdlib>

namespace common {

void advise_huge_pages(void*, std::size_t) {}

void reserve_large(std::string& out, std::size_t size) {
  out.reserve(size);
}

char* allocate_large_block(std::size_t size) {
  return static_cast<char*>(std::malloc(size));
}

void free_large_block(char* block, std::size_t) {
  std::free(block);
}

}  // namespace common
