#include "inkpress/line_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/large_memory.h"
#include "inkpress/line_input.h"

namespace inkpress {
namespace {

constexpr std::size_t kInitialCapacity = std::size_t{64} << 10;
// Address space for a large line: its pages are only provided where the line reaches, so the
// room to spare costs nothing, and lines up to this size are read without a copy.
constexpr std::size_t kFirstLargeCapacity = std::size_t{16} << 20;

std::string_view without_line_end(const char* data, std::size_t size) {
  if (size > 0 && data[size - 1] == '\r') --size;
  return {data, size};
}

// Large buffers get memory of their own (see common/large_memory.h): a line of megabytes is
// read into pages the kernel has to provide as it goes, and their number decides how long the
// read takes.
char* allocate_buffer(std::size_t capacity) {
  if (capacity >= common::kLargeBufferBytes) return common::allocate_large_block(capacity);
  return static_cast<char*>(std::malloc(capacity));
}

void free_buffer(char* buffer, std::size_t capacity) {
  if (capacity >= common::kLargeBufferBytes) {
    common::free_large_block(buffer, capacity);
  } else {
    std::free(buffer);
  }
}

}  // namespace

LineReader::LineReader(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {
  line_input::prepare(fd);
}

LineReader::~LineReader() {
  free_buffer(buffer_, capacity_);
}

LineReader::Status LineReader::next(std::string_view& line) {
  for (;;) {
    const std::size_t pending = end_ - begin_;
    if (scanned_ < pending) {
      const char* from = buffer_ + begin_ + scanned_;
      const auto* feed = static_cast<const char*>(std::memchr(from, '\n', pending - scanned_));
      if (feed != nullptr) {
        const auto size = static_cast<std::size_t>(feed - (buffer_ + begin_));
        line = without_line_end(buffer_ + begin_, size);
        begin_ += size + 1;
        scanned_ = 0;
        return Status::Line;
      }
      scanned_ = pending;
    }
    if (input_ended_) {
      if (pending == 0) return Status::End;
      line = std::string_view(buffer_ + begin_, pending);  // the last line, without a line feed
      begin_ = end_;
      scanned_ = 0;
      return Status::Line;
    }
    switch (fill()) {
      case Fill::Data:
        break;
      case Fill::End:
        input_ended_ = true;
        break;
      case Fill::Stopped:
        return Status::Stopped;
      case Fill::OutOfMemory:
        return skip_rest_of_line();
    }
  }
}

bool LineReader::reserve_for_read() {
  if (begin_ > 0 && (end_ == capacity_ || begin_ == end_)) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ < capacity_) return true;
  // A line that fills the first buffer is taken for a large one at once: ordinary memory in
  // between would only add fresh small pages and copies.
  const std::size_t grown =
      capacity_ == 0 ? kInitialCapacity : std::max(capacity_ * 2, kFirstLargeCapacity);
  char* moved = allocate_buffer(grown);
  if (moved == nullptr) return false;
  if (end_ > 0) std::memcpy(moved, buffer_, end_);
  free_buffer(buffer_, capacity_);
  buffer_ = moved;
  capacity_ = grown;
  return true;
}

LineReader::Fill LineReader::fill() {
  if (!reserve_for_read()) return Fill::OutOfMemory;
  const long count = line_input::read_some(fd_, stop_fd_, buffer_ + end_, capacity_ - end_);
  if (count == line_input::kStopped) return Fill::Stopped;
  if (count == 0) return Fill::End;
  end_ += static_cast<std::size_t>(count);
  return Fill::Data;
}

// Drops the partial line and everything up to its line feed, keeping what follows it.
LineReader::Status LineReader::skip_rest_of_line() {
  free_buffer(buffer_, capacity_);
  buffer_ = allocate_buffer(kInitialCapacity);
  capacity_ = buffer_ != nullptr ? kInitialCapacity : 0;
  begin_ = end_ = scanned_ = 0;
  if (buffer_ == nullptr) {
    input_ended_ = true;
    return Status::OutOfMemory;
  }
  for (;;) {
    const long count = line_input::read_some(fd_, stop_fd_, buffer_, capacity_);
    if (count == line_input::kStopped) return Status::OutOfMemory;
    if (count == 0) {
      input_ended_ = true;
      return Status::OutOfMemory;
    }
    const auto size = static_cast<std::size_t>(count);
    const auto* feed = static_cast<const char*>(std::memchr(buffer_, '\n', size));
    if (feed != nullptr) {
      begin_ = static_cast<std::size_t>(feed - buffer_) + 1;
      end_ = size;
      return Status::OutOfMemory;
    }
  }
}

void LineReader::release_large_buffer() {
  const std::size_t pending = end_ - begin_;
  if (capacity_ <= kKeptCapacity || pending > kKeptCapacity) return;
  const std::size_t capacity = pending <= kInitialCapacity ? kInitialCapacity : kKeptCapacity;
  char* smaller = allocate_buffer(capacity);
  if (smaller == nullptr) return;
  std::memcpy(smaller, buffer_ + begin_, pending);
  free_buffer(buffer_, capacity_);
  buffer_ = smaller;
  capacity_ = capacity;
  end_ = pending;
  begin_ = 0;
}

}  // namespace inkpress
