#include "common/clipboard/reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/clipboard/encodings.h"
#include "common/clipboard/errors.h"
#include "common/clipboard/read.h"
#include "common/clipboard/targets.h"

namespace common::clipboard {
bool lists(const Offered& offered, std::string_view type) {
  if (offered.outcome == Outcome::Absent) return true;  // unlisted: worth asking
  return std::find(offered.types.begin(), offered.types.end(), type) != offered.types.end();
}

namespace {

std::string too_large(std::size_t seen, std::size_t max_bytes) {
  return "the clipboard content is larger than the read limit of " + std::to_string(max_bytes) +
         " bytes (" + std::to_string(seen) + " bytes seen)";
}

std::string stalled(std::string_view type, bool begun) {
  return std::string("timed out waiting for the clipboard owner to send ") +
         (begun ? "all of " : "") + std::string(type);
}

// Why a request that gave nothing failed; nothing when it merely found nothing.
std::optional<std::string> failure_of(const Fetched& fetched, std::string_view type,
                                      std::size_t max_bytes) {
  switch (fetched.outcome) {
    case Outcome::Done:
    case Outcome::Absent:
      return std::nullopt;
    case Outcome::Failed:
      return fetched.reason;
    case Outcome::Stalled:
      return stalled(type, fetched.begun);
    case Outcome::TooLarge:
      return too_large(fetched.size_seen, max_bytes);
  }
  return fetched.reason;
}

using Lines = std::vector<std::string>;

// x-special/gnome-copied-files names the operation on its first line; file managers that
// leave it out start with the first entry, which is kept.
void drop_operation_line(Lines& lines) {
  if (!lines.empty() && (lines.front() == "copy" || lines.front() == "cut")) {
    lines.erase(lines.begin());
  }
}

}  // namespace

Reader::Read::Read(Reader& reader) : reader_(reader), ownership_(reader.transport_.ownership()) {}

Result<Offered> Reader::Read::offered() {
  if (reader_.is_stalled(ownership_)) return fail(std::string(kStalledOwnerError));
  Offered offered = reader_.transport_.offered(reader_.limits_);
  switch (offered.outcome) {
    case Outcome::Done:
    case Outcome::Absent:
      return offered;
    case Outcome::Failed:
      return fail(offered.reason);
    case Outcome::Stalled:
      reader_.mark_stalled(ownership_);
      return fail(stalled(kTargets, false));
    case Outcome::TooLarge:
      return fail(too_large(reader_.limits_.max_bytes, reader_.limits_.max_bytes));
  }
  return fail(offered.reason);
}

Result<Fetched> Reader::Read::fetch(std::string_view type, std::size_t max_bytes) {
  if (reader_.is_stalled(ownership_)) return fail(std::string(kStalledOwnerError));
  ReadLimits limits = reader_.limits_;
  limits.max_bytes = max_bytes;
  Fetched fetched = reader_.transport_.fetch(type, limits);
  if (fetched.outcome == Outcome::Stalled) reader_.mark_stalled(ownership_);
  if (auto failure = failure_of(fetched, type, max_bytes)) return fail(std::move(*failure));
  return fetched;
}

Result<Reader::Read::PlainText> Reader::Read::plain_text(const Offered& offered,
                                                         std::span<const std::string_view> order) {
  for (std::string_view type : order) {
    if (!lists(offered, type)) continue;
    auto fetched = fetch(type);
    if (!fetched) return fail(fetched.error());
    if (fetched->outcome != Outcome::Done) continue;
    const std::size_t sent = fetched->bytes.size();
    // A form that is no text (damaged UTF-8) leaves the next form to try.
    if (auto utf8 = plain_text_to_utf8(fetched->type, std::move(fetched->bytes))) {
      // Converting Latin-1 makes every byte beyond ASCII two: the same size is the same bytes.
      const bool as_sent = utf8->size() == sent;
      return PlainText{std::move(*utf8), std::string(type), as_sent};
    }
  }
  return fail(std::string(kNoTextError));
}

namespace {

// The bytes of the first of `types` that is offered and answered; nothing when none is.
template <class Types>
Result<std::optional<std::string>> first_of(Reader::Read& read, const Types& types) {
  auto offered = read.offered();
  if (!offered) return fail(offered.error());
  for (std::string_view type : types) {
    if (!lists(*offered, type)) continue;
    auto fetched = read.fetch(type);
    if (!fetched) return fail(fetched.error());
    if (fetched->outcome == Outcome::Done) return std::optional(std::move(fetched->bytes));
  }
  return std::optional<std::string>();
}

Result<Lines> uri_lines(Reader::Read& read, std::string_view type) {
  auto bytes = first_of(read, std::array{type});
  if (!bytes) return fail(bytes.error());
  if (!*bytes) return Lines{};
  return uri_list_lines(**bytes);
}

}  // namespace

Reader::Reader(Transport& transport, ReadLimits limits, SnapshotRules rules)
    : transport_(transport), limits_(limits), rules_(std::move(rules)) {}

void Reader::set_log(ReadLog log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

void Reader::log(std::string_view what, const std::string& error) {
  log_line("Clipboard " + std::string(what) + " could not be read: " + error);
}

void Reader::log_line(const std::string& line) {
  ReadLog log;
  {
    std::lock_guard lock(mutex_);
    log = log_;
  }
  if (log) log(line);
}

bool Reader::is_stalled(std::optional<std::uint64_t> ownership) {
  std::lock_guard lock(mutex_);
  return ownership && stalled_ == ownership;
}

void Reader::mark_stalled(std::optional<std::uint64_t> ownership) {
  if (!ownership) return;
  std::lock_guard lock(mutex_);
  stalled_ = ownership;
}

Result<std::vector<std::string>> Reader::targets() {
  auto offered = Read(*this).offered();
  if (!offered) {
    log("types", offered.error());
    return fail(offered.error());
  }
  if (offered->outcome == Outcome::Absent) return std::vector<std::string>();
  return std::move(offered->types);
}

Result<std::string> Reader::read_text() {
  Read read(*this);
  Result<std::string> text = [&]() -> Result<std::string> {
    auto offered = read.offered();
    if (!offered) return fail(offered.error());
    auto plain = read.plain_text(*offered, kPlainTextReadOrder);
    if (!plain) return fail(plain.error());
    return std::move(plain->utf8);
  }();
  // An owner that did not answer in time, sent too much or broke the transfer is worth a line;
  // an empty clipboard is not.
  if (!text && text.error() != kNoTextError) log("text", text.error());
  return text;
}

Result<std::optional<std::string>> Reader::read_html() {
  Read read(*this);
  auto bytes = first_of(read, std::array{kHtml});
  if (!bytes) {
    log("HTML", bytes.error());
    return fail(bytes.error());
  }
  if (!*bytes) return std::optional<std::string>();
  return std::optional(html_to_utf8(std::move(**bytes)));
}

Result<std::optional<std::vector<std::uint8_t>>> Reader::read_rtf() {
  using Rtf = std::optional<std::vector<std::uint8_t>>;
  Read read(*this);
  auto bytes = first_of(read, kRtfReadOrder);
  if (!bytes) {
    log("rich text", bytes.error());
    return fail(bytes.error());
  }
  if (!*bytes) return Rtf();
  return Rtf(std::in_place, (*bytes)->begin(), (*bytes)->end());
}

Result<std::vector<std::string>> Reader::read_uri_list() {
  Read read(*this);
  auto lines = uri_lines(read, kUriList);
  if (!lines) log("URI list", lines.error());
  return lines;
}

Result<std::vector<std::string>> Reader::read_gnome_copied_files() {
  Read read(*this);
  auto lines = uri_lines(read, kGnomeCopiedFiles);
  if (!lines) {
    log("file list", lines.error());
    return lines;
  }
  drop_operation_line(*lines);
  return lines;
}

Result<std::vector<std::uint8_t>> Reader::read_target(std::string_view type) {
  using Bytes = std::vector<std::uint8_t>;
  Read read(*this);
  auto fetched = read.fetch(type);
  if (!fetched) {
    log(type, fetched.error());
    return fail("cannot read " + std::string(type) + " from the clipboard: " + fetched.error());
  }
  if (fetched->outcome != Outcome::Done) {
    return fail("cannot read " + std::string(type) + " from the clipboard: " + fetched->reason);
  }
  return Bytes(fetched->bytes.begin(), fetched->bytes.end());
}

Result<Snapshot> Reader::read_snapshot(const SnapshotLimits& limits) {
  Reader* const self = this;
  return clipboard::read_snapshot(std::span(&self, 1), limits, rules_);
}

}  // namespace common::clipboard
