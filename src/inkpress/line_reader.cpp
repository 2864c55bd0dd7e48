#include "inkpress/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace inkpress {
namespace {

constexpr std::size_t kInitialCapacity = std::size_t{64} << 10;

// Waits until `fd` has input or `stop_fd` is readable; true when stopped.
bool wait_for_input(int fd, int stop_fd) {
  if (stop_fd < 0) return false;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;  // let the read report what is wrong
    if ((fds[1].revents & POLLIN) != 0) return true;
    return false;
  }
}

std::string_view without_line_end(const char* data, std::size_t size) {
  if (size > 0 && data[size - 1] == '\r') --size;
  return {data, size};
}

}  // namespace

LineReader::LineReader(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}

LineReader::~LineReader() {
  std::free(buffer_);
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
  const std::size_t grown = capacity_ == 0 ? kInitialCapacity : capacity_ * 2;
  // realloc moves large blocks by remapping their pages, not by copying them.
  void* moved = std::realloc(buffer_, grown);
  if (moved == nullptr) return false;
  buffer_ = static_cast<char*>(moved);
  capacity_ = grown;
  return true;
}

LineReader::Fill LineReader::fill() {
  if (!reserve_for_read()) return Fill::OutOfMemory;
  for (;;) {
    if (wait_for_input(fd_, stop_fd_)) return Fill::Stopped;
    const ssize_t count = read(fd_, buffer_ + end_, capacity_ - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return Fill::Data;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return Fill::End;
  }
}

// Drops the partial line and everything up to its line feed, keeping what follows it.
LineReader::Status LineReader::skip_rest_of_line() {
  std::free(buffer_);
  buffer_ = static_cast<char*>(std::malloc(kInitialCapacity));
  capacity_ = buffer_ != nullptr ? kInitialCapacity : 0;
  begin_ = end_ = scanned_ = 0;
  if (buffer_ == nullptr) {
    input_ended_ = true;
    return Status::OutOfMemory;
  }
  for (;;) {
    if (wait_for_input(fd_, stop_fd_)) return Status::OutOfMemory;
    const ssize_t count = read(fd_, buffer_, capacity_);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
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
  auto* smaller = static_cast<char*>(std::malloc(capacity));
  if (smaller == nullptr) return;
  std::memcpy(smaller, buffer_ + begin_, pending);
  std::free(buffer_);
  buffer_ = smaller;
  capacity_ = capacity;
  end_ = pending;
  begin_ = 0;
}

}  // namespace inkpress
