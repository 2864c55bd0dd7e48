#include "common/wayland/clipboard.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "common/clipboard/encodings.h"
#include "common/clipboard/keeper.h"
#include "common/clipboard/targets.h"
#include "common/clipboard/wire_format.h"
#include "common/wayland/data_control.h"

namespace common::wayland {

namespace cb = common::clipboard;

namespace {

// Larger content is refused rather than read into memory.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Plain text as Wayland clients offer it, best first.
constexpr std::string_view kTextReadOrder[] = {cb::kTextPlainUtf8, cb::kUtf8String, cb::kTextPlain,
                                               cb::kString, cb::kText};

std::uint64_t new_token() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return generator();
}

bool offers(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The first offered type of `candidates` and its bytes; nothing when none is offered.
using TypedBytes = std::optional<std::pair<std::string, std::string>>;

}  // namespace

std::string owner_token_type(std::uint64_t token) {
  return std::string(kOwnerTokenPrefix) + std::to_string(token);
}

Offer offer_for(std::shared_ptr<const cb::Content> content, std::uint64_t token) {
  Offer offer;
  for (const cb::Form& form : content->forms()) {
    offer.mime_types.emplace_back(form.name);
    // Wayland clients also ask for plain text by its bare MIME type.
    if (form.name == cb::kTextPlainUtf8) offer.mime_types.emplace_back(cb::kTextPlain);
  }
  // Native clients take the first text type they know; the MIME forms go first.
  std::stable_partition(
      offer.mime_types.begin(), offer.mime_types.end(),
      [](const std::string& type) { return type.find('/') != std::string::npos; });
  offer.mime_types.push_back(owner_token_type(token));
  offer.bytes_for = [content](const std::string& mime_type) -> std::shared_ptr<const std::string> {
    return content->bytes(mime_type == cb::kTextPlain ? cb::kTextPlainUtf8 : mime_type);
  };
  return offer;
}

class ClipboardImpl {
 public:
  MaybeError set(std::shared_ptr<const cb::Content> content) {
    const std::uint64_t token = new_token();
    auto server = SelectionServer::start(offer_for(content, token));
    if (!server) return server.error();
    std::lock_guard lock(mutex_);
    // The old server's source was cancelled when the new one took the selection.
    server_ = std::move(*server);
    content_ = std::move(content);
    token_ = token;
    return std::nullopt;
  }

  Result<std::vector<std::string>> targets() {
    std::lock_guard lock(read_mutex_);
    auto types = with_reader(
        [](SelectionReader& reader, Deadline deadline) { return reader.types(deadline); });
    if (!types) return types;
    std::erase_if(*types,
                  [](const std::string& type) { return type.starts_with(kOwnerTokenPrefix); });
    return types;
  }

  Result<TypedBytes> read_first(std::initializer_list<std::string_view> candidates) {
    std::lock_guard lock(read_mutex_);
    return with_reader([&](SelectionReader& reader, Deadline deadline) -> Result<TypedBytes> {
      auto types = reader.types(deadline);
      if (!types) return fail(types.error());
      for (std::string_view candidate : candidates) {
        if (!offers(*types, candidate)) continue;
        auto bytes = reader.read(candidate, deadline, kMaxReadBytes);
        if (!bytes) return fail(bytes.error());
        return TypedBytes(std::make_pair(std::string(candidate), std::move(*bytes)));
      }
      return TypedBytes();
    });
  }

  std::optional<std::pair<std::shared_ptr<const cb::Content>, std::uint64_t>> owned() {
    std::lock_guard lock(mutex_);
    if (!server_ || !server_->owns()) return std::nullopt;
    return std::make_pair(content_, token_);
  }

 private:
  // Runs `use` on the reader (opened on first use), with one deadline for the whole read. A
  // reader whose read failed is opened afresh next time: its connection may be broken.
  template <class Use>
  auto with_reader(Use use)
      -> decltype(use(std::declval<SelectionReader&>(), std::declval<Deadline>())) {
    const Deadline deadline = deadline_in(std::chrono::milliseconds(Clipboard::kReadTimeoutMs));
    if (!reader_) {
      auto opened = SelectionReader::open();
      if (!opened) return fail(opened.error());
      reader_ = std::move(*opened);
    }
    auto result = use(*reader_, deadline);
    if (!result) reader_.reset();
    return result;
  }

  std::mutex mutex_;
  std::unique_ptr<SelectionServer> server_;
  std::shared_ptr<const cb::Content> content_;
  std::uint64_t token_ = 0;
  std::mutex read_mutex_;
  std::unique_ptr<SelectionReader> reader_;
};

Clipboard::Clipboard(std::unique_ptr<ClipboardImpl> impl) : impl_(std::move(impl)) {}
Clipboard::~Clipboard() = default;

Result<Clipboard*> Clipboard::instance() {
  static std::mutex mutex;
  static Clipboard* clipboard = nullptr;
  std::lock_guard lock(mutex);
  if (clipboard != nullptr) return clipboard;
  // Fail early and clearly on a desktop without data control.
  auto connection = Connection::open();
  if (!connection) return fail(connection.error());
  if (find_data_control(**connection) == nullptr) return fail(std::string(kNoDataControlError));
  clipboard = new Clipboard(std::make_unique<ClipboardImpl>());
  return clipboard;
}

MaybeError Clipboard::set_text(std::string text) {
  return impl_->set(cb::Content::text(std::move(text)));
}

MaybeError Clipboard::set_text(SharedText text) {
  return impl_->set(cb::Content::text(std::move(text)));
}

MaybeError Clipboard::set_html(std::string html_document, std::string plain_alternative) {
  return impl_->set(cb::Content::html(std::move(html_document), std::move(plain_alternative)));
}

MaybeError Clipboard::set_image(const RgbaImage& image) {
  auto content = cb::Content::image(image);
  if (!content) return content.error();
  return impl_->set(std::move(*content));
}

MaybeError Clipboard::clear() {
  return impl_->set(cb::Content::empty());
}

Result<std::vector<std::string>> Clipboard::targets() {
  return impl_->targets();
}

Result<std::string> Clipboard::read_text() {
  auto text = impl_->read_first({kTextReadOrder[0], kTextReadOrder[1], kTextReadOrder[2],
                                 kTextReadOrder[3], kTextReadOrder[4]});
  if (!text) return fail(text.error());
  if (!*text) return fail(std::string(cb::kNoTextError));
  auto& [type, bytes] = **text;
  auto utf8 = cb::plain_text_to_utf8(type, std::move(bytes));
  if (!utf8) return fail(std::string(cb::kNoTextError));
  return std::move(*utf8);
}

Result<std::optional<std::string>> Clipboard::read_html() {
  auto html = impl_->read_first({cb::kHtml});
  if (!html) return fail(html.error());
  if (!*html) return std::optional<std::string>();
  return std::optional<std::string>(cb::html_to_utf8(std::move((*html)->second)));
}

Result<std::optional<std::vector<std::uint8_t>>> Clipboard::read_rtf() {
  auto rtf = impl_->read_first({cb::kRtfReadOrder[0], cb::kRtfReadOrder[1], cb::kRtfReadOrder[2]});
  if (!rtf) return fail(rtf.error());
  if (!*rtf) return std::optional<std::vector<std::uint8_t>>();
  const std::string& bytes = (*rtf)->second;
  return std::optional<std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

Result<std::vector<std::string>> Clipboard::read_uri_list() {
  auto list = impl_->read_first({cb::kUriList});
  if (!list) return fail(list.error());
  if (!*list) return std::vector<std::string>();
  return cb::uri_list_lines((*list)->second);
}

Result<std::vector<std::string>> Clipboard::read_gnome_copied_files() {
  auto list = impl_->read_first({cb::kGnomeCopiedFiles});
  if (!list) return fail(list.error());
  if (!*list) return std::vector<std::string>();
  auto lines = cb::uri_list_lines((*list)->second);
  // The first line says "copy" or "cut".
  if (!lines.empty() && lines.front().find(':') == std::string::npos) lines.erase(lines.begin());
  return lines;
}

Result<std::vector<std::uint8_t>> Clipboard::read_target(std::string_view mime_type) {
  auto bytes = impl_->read_first({mime_type});
  if (!bytes) return fail(bytes.error());
  if (!*bytes) return fail("the clipboard does not offer " + std::string(mime_type));
  const std::string& data = (*bytes)->second;
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

MaybeError Clipboard::persist_on_exit() {
  auto owned = impl_->owned();
  if (!owned) return std::nullopt;
  if (owned->first->kind() == cb::Content::Kind::Empty) return std::nullopt;
  auto keeper = cb::find_keeper();
  if (!keeper) return std::string("no clipboard keeper program found");
  return cb::hand_to_keeper(*keeper, {"wayland", std::to_string(owned->second)},
                            cb::serialize(*owned->first));
}

}  // namespace common::wayland
