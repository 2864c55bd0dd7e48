#pragma once
// The requestor side of one X selection on one connection: converts one target at a time into
// a property of a window of its own, following INCR transfers, while the owner keeps sending.

#include <X11/Xlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/x11/connection.h"

namespace common::x11::selection {

struct Conversion {
  enum class Outcome {
    Data,     // the owner sent the bytes below
    Refused,  // the owner answered without data: it does not offer the target
    NoOwner,  // nobody owns the selection
    Failed,   // stalled, too large, or the connection broke; `error` says which
  };
  Outcome outcome = Outcome::Failed;
  bool timed_out = false;            // Failed because the owner stopped sending
  bool begun = false;                // timed out after the INCR transfer had begun
  std::size_t too_large = 0;         // Failed because this many bytes would go beyond the limit
  int format = 0;                    // 8, 16 or 32, as the owner wrote the data
  std::string type;                  // the property type the owner wrote
  std::string bytes;                 // format 8 and 16 data, as sent
  std::vector<unsigned long> items;  // format 32 data (atoms, integers)
  std::string error;
};

class Requestor {
 public:
  // `selection` names the selection read ("CLIPBOARD", "PRIMARY").
  Requestor(Connection connection, std::string_view selection);
  ~Requestor();
  Requestor(const Requestor&) = delete;
  Requestor& operator=(const Requestor&) = delete;

  const Connection& connection() const { return connection_; }
  Window owner() const;
  // Fails when the owner sends nothing for `stall_timeout` (no answer, no next INCR chunk), or
  // the transfer comes to more than `max_bytes`; never gives part of the data. A transfer that
  // keeps coming has no other time limit.
  Conversion convert(const std::string& target, std::chrono::milliseconds stall_timeout,
                     std::size_t max_bytes);

 private:
  void create_window();
  bool read_property(Conversion& out, bool& incremental, std::size_t max_bytes);
  bool read_incremental(Conversion& out, std::chrono::milliseconds stall_timeout,
                        std::size_t max_bytes);

  Connection connection_;
  Window window_ = None;
  Atom selection_, property_, incr_;
};

}  // namespace common::x11::selection
