#pragma once
// One read of a clipboard through a Reader (reader.h): the ownership it started under, and
// whether that owner is to be asked at all. Shared by the reader's own reads and the snapshot
// (snapshot.cpp); not for use outside the clipboard core.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/clipboard/reader.h"

namespace common::clipboard {

class Reader::Read {
 public:
  explicit Read(Reader& reader);

  // Done or Absent; every other outcome is an error text.
  Result<Offered> offered();
  // The bytes of `type`, at most `max_bytes` of them: Done or Absent; every other outcome is an
  // error text.
  Result<Fetched> fetch(std::string_view type, std::size_t max_bytes);
  Result<Fetched> fetch(std::string_view type) { return fetch(type, reader_.limits_.max_bytes); }

  // The first of `order` that is offered and is text (UTF8_STRING that is not UTF-8 is no
  // text; STRING is Latin-1), as UTF-8; kNoTextError when none is.
  struct PlainText {
    std::string utf8;
    std::string name;      // the form it was read from
    bool as_sent = false;  // that form's bytes were this UTF-8 already
  };
  Result<PlainText> plain_text(const Offered& offered, std::span<const std::string_view> order);

  // Whether this read's owner let a read stall: it is not asked anything more.
  bool owner_stalled() const { return reader_.is_stalled(ownership_); }
  // Through the reader's log: "Clipboard WHAT could not be read: ERROR", or a line of its own.
  void log(std::string_view what, const std::string& error) { reader_.log(what, error); }
  void log_line(const std::string& line) { reader_.log_line(line); }

 private:
  Reader& reader_;
  const std::optional<std::uint64_t> ownership_;
};

// Whether `offered` lists `type` (an owner that does not list its forms lists every one).
bool lists(const Offered& offered, std::string_view type);

}  // namespace common::clipboard
