#pragma once
// A snapshot of everything a clipboard holds, taken before a program of ours borrows the
// clipboard and put back afterwards, so that the user's content comes back whole (an image, a
// file list, HTML beside its text), not only its plain text. The same rules on every system:
//
// - Every type the owner offers is saved, in the owner's order, except the ones that are no
//   content of their own (kMetaTargets; a system whose clipboard names mean more says so in its
//   SnapshotRules).
// - Plain text is read once, as Reader::read_text reads it (the first form of the text order
//   that holds text), and its other names are served from that text again when the snapshot is
//   put back, as a text of ours is: reading the same text in four encodings would make a text
//   clipboard slower and heavier to save than it was before snapshots.
// - Every other type is read in the owner's order within the usual stall deadline, at most
//   kSnapshotFormBytes of it, and all of them together at most kSnapshotTotalBytes. At most
//   kSnapshotTypes of them are asked for, and none once kSnapshotTime has passed since the
//   snapshot began. A type that is too large, stalls or breaks is left out and the rest kept;
//   what was left out is logged by name, size and reason, never by content.
// - When the text itself cannot be read (a stalled or broken owner, or more than the read cap)
//   the snapshot fails as a whole, as the text read always did: nothing is put back then.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/targets.h"
#include "common/large_memory.h"
#include "common/result.h"

namespace common::clipboard {

class Reader;

// A 5K display's screenshot is 5120 x 2880 pixels: 59 MB as RGBA, and a PNG of it is at most
// about as large (a photograph-like screen compresses worst). 128 MiB holds that, and an 8K
// (7680 x 4320) one stored without any compression too.
inline constexpr std::size_t kSnapshotFormBytes = std::size_t{128} << 20;
// All saved forms but the text together. A paste holds the snapshot beside what it pastes, and
// the text alone may take the read cap (kMaxReadBytes, 512 MiB): a snapshot holds at most
// 768 MiB, also while it is being taken (a type over what is left is dropped as it comes).
inline constexpr std::size_t kSnapshotTotalBytes = std::size_t{256} << 20;
// Real owners offer up to a few dozen types (an office suite's copy, an image in every format a
// toolkit can write); each asked type costs the owner a conversion and us a round trip.
inline constexpr std::size_t kSnapshotTypes = 64;
// No new type is asked for after this: a paste waits for its snapshot, and an owner that takes
// long for each of many conversions must not hold it up for longer than a stalled one would.
inline constexpr std::chrono::milliseconds kSnapshotTime{2000};

// Types that are no content of their own: the selection protocol's (TARGETS, TIMESTAMP,
// MULTIPLE, SAVE_TARGETS), requests with side effects on the owner (DELETE, INSERT_*),
// descriptions of the owner rather than of the content, positions in its document, and server
// resources (a PIXMAP's number means nothing once the owner is gone).
inline constexpr std::array<std::string_view, 31> kMetaTargets = {kTargets,
                                                                  kTimestamp,
                                                                  kMultiple,
                                                                  "SAVE_TARGETS",
                                                                  "DELETE",
                                                                  "INSERT_SELECTION",
                                                                  "INSERT_PROPERTY",
                                                                  "LENGTH",
                                                                  "LIST_LENGTH",
                                                                  "CHARACTER_POSITION",
                                                                  "LINE_NUMBER",
                                                                  "COLUMN_NUMBER",
                                                                  "SPAN",
                                                                  "CLIENT_WINDOW",
                                                                  "HOST_NAME",
                                                                  "IP_ADDRESS",
                                                                  "DECNET_ADDRESS",
                                                                  "NAME",
                                                                  "CLASS",
                                                                  "OWNER_OS",
                                                                  "PROCESS",
                                                                  "TASK",
                                                                  "USER",
                                                                  "MODULE",
                                                                  "PROCEDURE",
                                                                  "PIXMAP",
                                                                  "BITMAP",
                                                                  "DRAWABLE",
                                                                  "COLORMAP",
                                                                  "FOREGROUND",
                                                                  "BACKGROUND"};
bool is_meta_target(std::string_view type);

// Names of the same text in an encoding of its own, never read for the text: beside a text they
// count as its names, so a text alone stays a text alone (GTK and Qt programs list COMPOUND_TEXT
// with every text they copy); without one they are content like any other type.
inline constexpr std::array<std::string_view, 1> kOtherTextEncodings = {kCompoundText};

// What the names one system's clipboard lists mean to a snapshot.
struct SnapshotRules {
  // Plain text, best first: the text is read from the first that holds text, and the others are
  // its other names.
  std::span<const std::string_view> text_types = kPlainTextReadOrder;
  // The listed types (in the owner's order) without those that are no content of their own;
  // when empty, those that are no meta target.
  std::function<std::vector<std::string>(std::vector<std::string> listed)> content_types;
};

struct SnapshotLimits {
  std::size_t form_bytes = kSnapshotFormBytes;
  std::size_t total_bytes = kSnapshotTotalBytes;
  std::size_t types = kSnapshotTypes;
  std::chrono::milliseconds time = kSnapshotTime;
  // Where the time is read (tests put theirs); the steady clock when empty.
  std::function<std::chrono::steady_clock::time_point()> now;
};

// One saved type.
struct SavedForm {
  std::string name;
  // What the bytes were labelled (the X11 property type; elsewhere the name).
  std::string type;
  // Null for a plain-text name, which is served from the snapshot's text.
  SharedText bytes;
  // The item it belongs to, on a clipboard of several items (a macOS pasteboard); 0 elsewhere.
  std::uint32_t item = 0;
};

struct Snapshot {
  // In the owner's order (items one after the other). Empty when nobody owned the clipboard or
  // nothing it offered could be kept.
  std::vector<SavedForm> forms;
  // The plain text as UTF-8; null when the clipboard held none.
  SharedText text;

  // A snapshot of a clipboard that held `text` alone, under `names`.
  static Snapshot of_text(std::string text, std::span<const std::string_view> names);

  bool empty() const { return forms.empty(); }
  // Whether nothing but plain text was saved: such a snapshot is put back as a text of ours.
  bool text_only() const;
  // The saved forms other than the plain-text names, and their bytes.
  std::size_t other_forms() const;
  std::size_t other_bytes() const;
  // How many items the forms belong to.
  std::uint32_t items() const;
};

// For log lines: "plain text of 12 bytes, text/html of 345 bytes, image/png of 20000 bytes" (a
// later item's forms with "item 2: "), names beyond the first 20 counted, never any content.
std::string describe(const Snapshot& snapshot);

// The snapshot of a clipboard of several items, each read through its own reader, within one
// set of limits shared by all. The text is the first item's that has one; the text types of
// the items after it are saved as bytes, like any other type.
Result<Snapshot> read_snapshot(std::span<Reader* const> items, const SnapshotLimits& limits,
                               const SnapshotRules& rules);

}  // namespace common::clipboard
