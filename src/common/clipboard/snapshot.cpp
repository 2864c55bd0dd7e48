#include "common/clipboard/snapshot.h"

#include <algorithm>
#include <map>

#include "common/clipboard/errors.h"
#include "common/clipboard/read.h"
#include "common/clipboard/reader.h"
#include "common/utf8.h"

namespace common::clipboard {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Types named in a log line; the rest are counted.
constexpr std::size_t kLoggedLeftOut = 20;

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The names that are content, each in its first place.
std::vector<std::string> content_types(std::vector<std::string> offered,
                                       const SnapshotRules& rules) {
  if (rules.content_types) offered = rules.content_types(std::move(offered));
  std::vector<std::string> types;
  for (std::string& type : offered) {
    if ((!rules.content_types && is_meta_target(type)) ||
        std::find(types.begin(), types.end(), type) != types.end()) {
      continue;
    }
    types.push_back(std::move(type));
  }
  return types;
}

// Type names come from the owner: control characters would break the log line.
void append_printable(std::string& out, std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      utf8::append_u00_escape(out, byte);
    } else {
      out += c;
    }
  }
}

std::string count_of(std::size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

// Reads the items one after the other within one budget.
class SnapshotTaker {
 public:
  SnapshotTaker(const SnapshotLimits& limits, const SnapshotRules& rules)
      : limits_(limits),
        rules_(rules),
        text_types_(rules.text_types),
        deadline_(now() + limits.time),
        bytes_left_(limits.total_bytes),
        types_left_(limits.types) {}

  // Nothing, or why the snapshot fails as a whole (the text could not be read).
  MaybeError item(Reader::Read& read, std::uint32_t index) {
    auto offered = read.offered();
    if (!offered) return offered.error();
    // The item that gives the text serves its text names from it; later items save theirs.
    const bool text_item = !snapshot_.text;
    if (text_item) {
      if (auto error = take_text(read, *offered)) return error;
    }
    const bool serves_text = text_item && snapshot_.text;
    if (offered->outcome == Outcome::Absent) {
      // An owner that does not list its types: its text is all that can be known of it.
      if (serves_text) {
        for (std::string_view name : text_types_) add_text_name(std::string(name), index);
      }
      return std::nullopt;
    }
    const std::size_t saved_before = snapshot_.other_forms();
    for (std::string& type : content_types(std::move(offered->types), rules_)) {
      if (text_item && contains(text_types_, type)) {
        // Without a text of its own, a text name holds no proper text: not kept.
        if (serves_text) add_text_name(std::move(type), index);
        continue;
      }
      if (serves_text && contains(kOtherTextEncodings, type)) {
        add_text_name(std::move(type), index);
        continue;
      }
      save(read, std::move(type), index);
    }
    // A text alone is put back as a text of ours; beside other types, whose owner is put back
    // as it was, its other names keep their own bytes too (STRING need not be Latin-1 there).
    if (serves_text && snapshot_.other_forms() > saved_before) save_text_names(read, index);
    return std::nullopt;
  }

  void log_left_out(Reader::Read& read) const {
    if (left_out_.empty() && not_asked_.empty()) return;
    std::size_t not_asked = 0;
    for (const auto& [reason, count] : not_asked_) not_asked += count;
    const std::size_t kept = snapshot_.other_forms();
    std::string line = "Clipboard snapshot left out " +
                       count_of(left_out_.size() + not_asked, "type") + " (kept " +
                       count_of(kept, "type") + " of " + std::to_string(snapshot_.other_bytes()) +
                       " bytes beside the text)";
    for (std::size_t i = 0; i < left_out_.size() && i < kLoggedLeftOut; ++i) {
      line += i == 0 ? ": " : "; ";
      append_printable(line, left_out_[i].first);
      line += ": " + left_out_[i].second;
    }
    if (left_out_.size() > kLoggedLeftOut) {
      line += "; " + count_of(left_out_.size() - kLoggedLeftOut, "more type") + " left out";
    }
    for (const auto& [reason, count] : not_asked_) {
      line += "; " + count_of(count, "type") + " not asked: " + reason;
    }
    read.log_line(line);
  }

  Snapshot take() { return std::move(snapshot_); }

 private:
  SteadyTime now() const { return limits_.now ? limits_.now() : std::chrono::steady_clock::now(); }

  void add_text_name(std::string name, std::uint32_t index) {
    std::string type = name;
    snapshot_.forms.push_back({std::move(name), std::move(type), nullptr, index});
  }

  MaybeError take_text(Reader::Read& read, const Offered& offered) {
    auto text = read.plain_text(offered, text_types_);
    if (text) {
      snapshot_.text = std::make_shared<const std::string>(std::move(text->utf8));
      text_name_ = std::move(text->name);
      text_as_sent_ = text->as_sent;
      return std::nullopt;
    }
    if (text.error() == kNoTextError) return std::nullopt;
    return text.error();
  }

  // The item's text names as their owner sends them, where the budget allows; a name that
  // cannot be had that way is served from the text.
  void save_text_names(Reader::Read& read, std::uint32_t index) {
    for (SavedForm& form : snapshot_.forms) {
      if (form.item != index || form.bytes) continue;
      if (form.name == text_name_ && text_as_sent_) continue;  // the text is its bytes
      if (read.owner_stalled() || bytes_left_ == 0 || now() >= deadline_) return;
      auto fetched = read.fetch(form.name, std::min(limits_.form_bytes, bytes_left_));
      if (!fetched) {
        const bool served = !contains(kOtherTextEncodings, form.name);
        left_out_.emplace_back(form.name,
                               fetched.error() + (served ? " (served from the text instead)" : ""));
        continue;
      }
      if (fetched->outcome != Outcome::Done) continue;
      bytes_left_ -= fetched->bytes.size();
      form.type = std::move(fetched->type);
      form.bytes = std::make_shared<const std::string>(std::move(fetched->bytes));
    }
  }

  void save(Reader::Read& read, std::string type, std::uint32_t index) {
    if (auto reason = reason_not_to_ask(read)) {
      ++not_asked_[*reason];
      return;
    }
    --types_left_;
    const std::size_t max_bytes = std::min(limits_.form_bytes, bytes_left_);
    auto fetched = read.fetch(type, max_bytes);
    if (!fetched) {
      left_out_.emplace_back(std::move(type), fetched.error());
      return;
    }
    // Refused: the owner does not have it after all.
    if (fetched->outcome != Outcome::Done) return;
    bytes_left_ -= fetched->bytes.size();
    snapshot_.forms.push_back({std::move(type), std::move(fetched->type),
                               std::make_shared<const std::string>(std::move(fetched->bytes)),
                               index});
  }

  std::optional<std::string> reason_not_to_ask(Reader::Read& read) const {
    if (read.owner_stalled()) return "the owner stopped answering";
    if (types_left_ == 0) return "more than " + std::to_string(limits_.types) + " types offered";
    if (bytes_left_ == 0) {
      return "the total limit of " + std::to_string(limits_.total_bytes) + " bytes was reached";
    }
    if (now() >= deadline_) {
      return std::to_string(limits_.time.count()) + " ms had passed since the snapshot began";
    }
    return std::nullopt;
  }

  const SnapshotLimits& limits_;
  const SnapshotRules& rules_;
  const std::span<const std::string_view> text_types_;
  const SteadyTime deadline_;
  std::size_t bytes_left_;
  std::size_t types_left_;
  Snapshot snapshot_;
  std::string text_name_;  // the form the text was read from
  bool text_as_sent_ = false;
  std::vector<std::pair<std::string, std::string>> left_out_;  // type, why
  std::map<std::string, std::size_t> not_asked_;               // why, how many
};

}  // namespace

bool is_meta_target(std::string_view type) {
  return contains(kMetaTargets, type);
}

Snapshot Snapshot::of_text(std::string text, std::span<const std::string_view> names) {
  Snapshot snapshot;
  snapshot.text = std::make_shared<const std::string>(std::move(text));
  for (std::string_view name : names) {
    snapshot.forms.push_back({std::string(name), std::string(name), nullptr, 0});
  }
  return snapshot;
}

bool Snapshot::text_only() const {
  return text && other_forms() == 0;
}

std::size_t Snapshot::other_forms() const {
  return static_cast<std::size_t>(std::count_if(
      forms.begin(), forms.end(), [](const SavedForm& form) { return form.bytes != nullptr; }));
}

std::size_t Snapshot::other_bytes() const {
  std::size_t total = 0;
  for (const SavedForm& form : forms) {
    if (form.bytes) total += form.bytes->size();
  }
  return total;
}

std::uint32_t Snapshot::items() const {
  std::uint32_t count = 0;
  for (const SavedForm& form : forms) count = std::max(count, form.item + 1);
  return count;
}

std::string describe(const Snapshot& snapshot) {
  std::string out;
  if (snapshot.text) out = "plain text of " + std::to_string(snapshot.text->size()) + " bytes";
  std::size_t shown = 0;
  for (const SavedForm& form : snapshot.forms) {
    if (!form.bytes) continue;
    if (++shown > kLoggedLeftOut) continue;
    if (!out.empty()) out += ", ";
    if (form.item != 0) out += "item " + std::to_string(form.item + 1) + ": ";
    append_printable(out, form.name);
    out += " of " + std::to_string(form.bytes->size()) + " bytes";
  }
  if (shown > kLoggedLeftOut) out += " and " + count_of(shown - kLoggedLeftOut, "more type");
  return out.empty() ? "nothing" : out;
}

Result<Snapshot> read_snapshot(std::span<Reader* const> items, const SnapshotLimits& limits,
                               const SnapshotRules& rules) {
  if (items.empty()) return Snapshot{};
  SnapshotTaker taker(limits, rules);
  // The first item's read stays open for the line about what was left out.
  std::optional<Reader::Read> first;
  for (std::uint32_t index = 0; index < items.size(); ++index) {
    std::optional<Reader::Read> later;
    Reader::Read& read = index == 0 ? first.emplace(*items[index]) : later.emplace(*items[index]);
    if (auto error = taker.item(read, index)) {
      read.log("text", *error);
      return fail(std::move(*error));
    }
  }
  taker.log_left_out(*first);
  return taker.take();
}

}  // namespace common::clipboard
