#pragma once
// Reading a clipboard, the same on every display server: which forms are asked for and in what
// order, what counts as text, how file lists are read, how much may be read, when an owner is
// given up on, and what a failed read leaves in the log. A transport (X11 selections, Wayland
// data control, the in-memory double) only says who holds the clipboard, what it offers, and
// moves the bytes of one form.
//
// Errors are values: a read gives its value or one error text. The texts hosts may see are
// kNoTextError (errors.h) and kStalledOwnerError.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/snapshot.h"
#include "common/result.h"

namespace common::clipboard {

// A transfer of more than this many bytes is a failed read, never part of the content: it bounds
// what a read can make a program hold in memory (a paste keeps the earlier text beside the one
// it pastes).
inline constexpr std::size_t kMaxReadBytes = std::size_t{512} << 20;
// An owner that sends nothing for this long (no answer, no next chunk, no next bytes) is given
// up on. A transfer that keeps moving is bounded by kMaxReadBytes alone, however long it takes.
inline constexpr std::chrono::milliseconds kStallTimeout{2000};

// An owner that let a read stall is not asked again while it keeps that ownership: later reads
// fail at once with this text, until the clipboard changes hands (or the same owner takes it
// anew). So a hung application costs one stall, not one per read.
inline constexpr std::string_view kStalledOwnerError =
    "the clipboard owner did not answer an earlier request and is not asked again";

// What a transport may spend on one answer.
struct ReadLimits {
  std::chrono::milliseconds stall_timeout = kStallTimeout;
  std::size_t max_bytes = kMaxReadBytes;
};

// How one request to a transport ended.
enum class Outcome {
  Done,      // the answer came
  Absent,    // nothing to answer: nobody owns the clipboard, the form is not offered or refused
  Failed,    // the transfer broke (`reason` says how)
  Stalled,   // the owner sent nothing for the stall timeout
  TooLarge,  // the owner sent, or announced, more than max_bytes (`size_seen` bytes)
};

// The forms offered now.
struct Offered {
  Outcome outcome = Outcome::Failed;
  // Done: the names; empty when nobody owns the clipboard. Absent: the owner does not list its
  // forms, and every form is worth asking for.
  std::vector<std::string> types;
  std::string reason;
};

// The bytes of one form.
struct Fetched {
  Outcome outcome = Outcome::Failed;
  std::string type;  // what the bytes are labelled (X11 property type; else the form's name)
  std::string bytes;
  std::string reason;         // Absent, Failed
  bool begun = false;         // Stalled: some of the transfer had come
  std::size_t size_seen = 0;  // TooLarge
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Tells ownerships of the clipboard apart: the same number while one owner keeps it, another
  // once it changed hands (also to the same owner anew). Nothing when the transport cannot tell
  // them apart; its owners are then never taken for stalled. Asks the owner nothing.
  virtual std::optional<std::uint64_t> ownership() = 0;
  virtual Offered offered(const ReadLimits& limits) = 0;
  // Never more than limits.max_bytes, and nothing in part: bytes only with Done.
  virtual Fetched fetch(std::string_view type, const ReadLimits& limits) = 0;
};

// Where failed reads are told (sizes, types and reasons; never content).
using ReadLog = std::function<void(std::string_view line)>;

class Reader {
 public:
  // `rules`: what the transport's names mean to a snapshot (read_snapshot).
  explicit Reader(Transport& transport, ReadLimits limits = {}, SnapshotRules rules = {});
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Replaces where failed reads are logged (nowhere by default).
  void set_log(ReadLog log);

  // Names offered now; empty when nobody owns the clipboard or the owner does not list them.
  Result<std::vector<std::string>> targets();
  // Plain text as UTF-8, from the first form of kPlainTextReadOrder that is offered and is text
  // (UTF8_STRING that is not UTF-8 is no text; STRING is Latin-1). kNoTextError when none is.
  Result<std::string> read_text();
  // text/html as UTF-8 (UTF-16 with a byte-order mark is converted); nothing when not offered.
  Result<std::optional<std::string>> read_html();
  // text/rtf, else application/rtf, else text/richtext, as bytes; nothing when not offered.
  Result<std::optional<std::vector<std::uint8_t>>> read_rtf();
  // The URIs of text/uri-list in order (comment and empty lines skipped); empty when not offered.
  Result<std::vector<std::string>> read_uri_list();
  // The lines of x-special/gnome-copied-files, its leading "copy" or "cut" line dropped (any
  // other first line is an entry); empty when not offered.
  Result<std::vector<std::string>> read_gnome_copied_files();
  // The raw bytes of one form; an error text when it is not offered or the transfer failed.
  Result<std::vector<std::uint8_t>> read_target(std::string_view type);

  // Everything the clipboard holds now, to be put back later, under the rules of snapshot.h;
  // an error text when the text could not be read (nothing is to be put back then).
  Result<Snapshot> read_snapshot(const SnapshotLimits& limits = {});

  // One read under this reader's rules, for the clipboard core's own use (read.h).
  class Read;

 private:
  void log(std::string_view what, const std::string& error);
  void log_line(const std::string& line);
  bool is_stalled(std::optional<std::uint64_t> ownership);
  void mark_stalled(std::optional<std::uint64_t> ownership);

  Transport& transport_;
  const ReadLimits limits_;
  const SnapshotRules rules_;
  std::mutex mutex_;
  std::optional<std::uint64_t> stalled_;
  ReadLog log_;
};

}  // namespace common::clipboard
