#pragma once
// Reads request lines straight from a file descriptor into one buffer of its own: a line of many
// megabytes is copied once (from the kernel), never again through a stdio buffer. A buffer that
// grew for a large line is given back once that line has been handled, so one big request does
// not keep its memory for the rest of the process's life.

#include <cstddef>
#include <string_view>

namespace inkpress {

class LineReader {
 public:
  enum class Status {
    Line,         // `line` holds the next line, without its line end (LF or CR LF)
    End,          // the input ended or failed
    Stopped,      // `stop_fd` became readable: no further line is read
    OutOfMemory,  // a line did not fit in memory; it was read past and dropped
  };

  // Buffers larger than this are released after their line.
  static constexpr std::size_t kKeptCapacity = std::size_t{1} << 20;

  // `stop_fd` (or -1) is watched beside `fd` while waiting for input.
  LineReader(int fd, int stop_fd);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The line stays valid until the next call of next() or release_large_buffer().
  Status next(std::string_view& line);
  // Gives a grown buffer back, keeping whatever was read past the last line.
  void release_large_buffer();

  std::size_t capacity() const { return capacity_; }

 private:
  enum class Fill { Data, End, Stopped, OutOfMemory };
  Fill fill();
  bool reserve_for_read();
  Status skip_rest_of_line();

  int fd_;
  int stop_fd_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;    // first byte not yet handed out
  std::size_t end_ = 0;      // one past the last byte read
  std::size_t scanned_ = 0;  // bytes from begin_ known to hold no line feed
  bool input_ended_ = false;
};

}  // namespace inkpress
