#include "common/wayland/clipboard.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "common/clipboard/encodings.h"
#include "common/clipboard/keeper.h"
#include "common/clipboard/targets.h"
#include "common/wayland/data_control.h"
#include "common/wayland/owned_content.h"

namespace common::wayland {

namespace cb = common::clipboard;

namespace {

cb::Fetched failed(std::string reason) {
  return {cb::Outcome::Failed, {}, {}, std::move(reason), false, 0};
}

}  // namespace

std::uint64_t new_owner_token() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return generator();
}

std::string owner_token_type(std::uint64_t token) {
  return std::string(kOwnerTokenPrefix) + std::to_string(token);
}

Offer offer_for(std::shared_ptr<const cb::Content> content, std::uint64_t token) {
  Offer offer;
  const bool saved = content->kind() == cb::Content::Kind::Saved;
  for (const cb::Form& form : content->forms()) {
    offer.mime_types.emplace_back(form.name);
    // Wayland clients also ask for plain text by its bare MIME type.
    if (!saved && form.name == cb::kTextPlainUtf8) offer.mime_types.emplace_back(cb::kTextPlain);
  }
  // Native clients take the first text type they know; the MIME forms go first. A saved content
  // keeps the order its owner gave.
  if (!saved) {
    std::stable_partition(
        offer.mime_types.begin(), offer.mime_types.end(),
        [](const std::string& type) { return type.find('/') != std::string::npos; });
  }
  offer.mime_types.push_back(owner_token_type(token));
  offer.bytes_for = [content](const std::string& mime_type) -> std::shared_ptr<const std::string> {
    if (auto bytes = content->bytes(mime_type)) return bytes;
    return mime_type == cb::kTextPlain ? content->bytes(cb::kTextPlainUtf8) : nullptr;
  };
  return offer;
}

class ClipboardImpl final : public cb::Transport {
 public:
  static constexpr std::string_view kKeeper = "wayland";

  static MaybeError unavailable() {
    auto connection = SharedConnection::lease();
    if (!connection) return connection.error();
    if (find_data_control(**connection) == nullptr) return std::string(kNoDataControlError);
    return std::nullopt;
  }

  MaybeError set(std::shared_ptr<const cb::Content> content) {
    return owned_.set(std::move(content));
  }

  cb::Reader& reader() { return reader_; }

  std::optional<std::uint64_t> ownership() override {
    std::lock_guard lock(read_mutex_);
    if (open_selection_reader()) return std::nullopt;
    auto serial = selection_reader_->selection_serial(deadline_in(cb::kStallTimeout));
    if (!serial) {
      selection_reader_.reset();
      return std::nullopt;
    }
    return *serial;
  }

  cb::Offered offered(const cb::ReadLimits& limits) override {
    std::lock_guard lock(read_mutex_);
    if (auto error = open_selection_reader()) return {cb::Outcome::Failed, {}, std::move(*error)};
    auto types = selection_reader_->types(deadline_in(limits.stall_timeout));
    if (!types) {
      selection_reader_.reset();  // its connection may be broken
      return {cb::Outcome::Failed, {}, types.error()};
    }
    std::erase_if(*types,
                  [](const std::string& type) { return type.starts_with(kOwnerTokenPrefix); });
    return {cb::Outcome::Done, std::move(*types), {}};
  }

  cb::Fetched fetch(std::string_view type, const cb::ReadLimits& limits) override {
    if (type.starts_with(kOwnerTokenPrefix))
      return {cb::Outcome::Absent, {}, {}, "not offered", false, 0};
    std::lock_guard lock(read_mutex_);
    if (auto error = open_selection_reader()) return failed(std::move(*error));
    cb::Fetched fetched = selection_reader_->read(type, limits);
    // A stalled owner leaves the connection as it was (and the selection's number with it).
    if (fetched.outcome == cb::Outcome::Failed) selection_reader_.reset();
    return fetched;
  }

  std::optional<std::pair<std::shared_ptr<const cb::Content>, std::uint64_t>> owned() {
    return owned_.owned();
  }

 private:
  // Opened on first use, and afresh after a read that broke it.
  MaybeError open_selection_reader() {
    if (selection_reader_) return std::nullopt;
    auto opened = SelectionReader::open();
    if (!opened) return opened.error();
    selection_reader_ = std::move(*opened);
    return std::nullopt;
  }

  OwnedContent<SelectionServer> owned_;
  std::mutex read_mutex_;
  std::unique_ptr<SelectionReader> selection_reader_;
  cb::Reader reader_{*this};
};

template class ServedClipboard<ClipboardImpl>;

}  // namespace common::wayland
