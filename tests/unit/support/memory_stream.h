#pragma once
// A C stream whose bytes a test reads back: open_memstream on POSIX systems; on Windows, whose C
// runtime has none, a temporary file of a name no other process uses (tmpfile's names repeat
// between processes), removed when closed.

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "common/stdio_lock.h"

namespace testing_support {

class MemoryStream {
 public:
#if defined(_WIN32)
  MemoryStream() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) != 0 && GetTempFileNameW(folder, L"mst", 0, name) != 0) {
      file_ = _wfopen(name, L"w+bD");
    }
  }
  ~MemoryStream() {
    std::fclose(file_);
  }
#else
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  ~MemoryStream() {
    std::fclose(file_);
    std::free(buffer_);
  }
#endif
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  std::FILE* file() {
    return file_;
  }

  // Everything written so far; locked like the writers, which may be on other threads.
  std::string contents() {
    common::lock_stream(file_);
    std::fflush(file_);
#if defined(_WIN32)
    const long end = std::ftell(file_);
    std::string text(static_cast<std::size_t>(end > 0 ? end : 0), '\0');
    std::rewind(file_);
    text.resize(std::fread(text.data(), 1, text.size(), file_));
    std::fseek(file_, 0, SEEK_END);
#else
    std::string text(buffer_, size_);
#endif
    common::unlock_stream(file_);
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
#if !defined(_WIN32)
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
#endif
};

}  // namespace testing_support
