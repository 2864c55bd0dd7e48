#include "common/wayland/clipboard.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "common/wayland/data_control.h"
#include "common/x11/selection_keeper.h"

namespace common::wayland {

namespace sel = common::x11::selection;

namespace {

// Larger content is refused rather than read into memory.
constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

// Text types in the order we prefer to read them; STRING is Latin-1.
constexpr std::string_view kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                           "TEXT", "STRING"};

std::uint64_t new_token() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return generator();
}

bool offers(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

std::vector<std::string> uris_of(std::string_view list) {
  return sel::uri_list_lines(list);
}

}  // namespace

std::string owner_token_type(std::uint64_t token) {
  return std::string(kOwnerTokenPrefix) + std::to_string(token);
}

Offer offer_for(std::shared_ptr<const sel::Content> content, std::uint64_t token) {
  Offer offer;
  for (const sel::Format& format : content->formats) {
    offer.mime_types.push_back(format.target);
    // Wayland clients also ask for plain text by its bare MIME type.
    if (format.target == "text/plain;charset=utf-8") offer.mime_types.emplace_back("text/plain");
  }
  // Native clients take the first text type they know; put the MIME forms first.
  std::stable_partition(
      offer.mime_types.begin(), offer.mime_types.end(),
      [](const std::string& type) { return type.find('/') != std::string::npos; });
  offer.mime_types.push_back(owner_token_type(token));
  offer.bytes_for = [content](const std::string& mime_type) -> std::shared_ptr<const std::string> {
    const std::string target = mime_type == "text/plain" ? "text/plain;charset=utf-8" : mime_type;
    if (const sel::Format* format = content->find(target)) return format->data;
    return nullptr;
  };
  return offer;
}

class ClipboardImpl {
 public:
  ClipboardError set(std::shared_ptr<const sel::Content> content) {
    const std::uint64_t token = new_token();
    std::string error;
    auto server = SelectionServer::start(offer_for(content, token), &error);
    if (!server) return error;
    std::lock_guard lock(mutex_);
    // The old server's source was cancelled when the new one took the selection.
    server_ = std::move(server);
    content_ = std::move(content);
    token_ = token;
    return std::nullopt;
  }

  template <class Use>
  auto with_reader(Use use)
      -> decltype(use(std::declval<SelectionReader&>(), std::declval<Deadline>())) {
    std::lock_guard lock(read_mutex_);
    const Deadline deadline = deadline_in(std::chrono::milliseconds(Clipboard::kReadTimeoutMs));
    if (!reader_) {
      std::string error;
      reader_ = SelectionReader::open(&error);
      if (!reader_) return decltype(use(*reader_, deadline))::failure(error);
    }
    auto result = use(*reader_, deadline);
    // A reader whose connection broke is opened afresh next time.
    if (!result) reader_.reset();
    return result;
  }

  ClipboardResult<std::vector<std::string>> targets() {
    return with_reader([](SelectionReader& reader, Deadline deadline) {
      std::string error;
      auto types = reader.types(deadline, &error);
      if (!types) return ClipboardResult<std::vector<std::string>>::failure(error);
      std::erase_if(*types,
                    [](const std::string& type) { return type.starts_with(kOwnerTokenPrefix); });
      return ClipboardResult<std::vector<std::string>>(std::move(*types));
    });
  }

  // The bytes of the first offered type of `candidates`; nothing when none is offered.
  ClipboardResult<std::optional<std::pair<std::string, std::string>>> read_first(
      std::initializer_list<std::string_view> candidates) {
    using Result = ClipboardResult<std::optional<std::pair<std::string, std::string>>>;
    return with_reader([&candidates](SelectionReader& reader, Deadline deadline) {
      std::string error;
      auto types = reader.types(deadline, &error);
      if (!types) return Result::failure(error);
      for (std::string_view candidate : candidates) {
        if (!offers(*types, candidate)) continue;
        auto bytes = reader.read(candidate, deadline, kMaxReadBytes, &error);
        if (!bytes) return Result::failure(error);
        return Result(std::make_pair(std::string(candidate), std::move(*bytes)));
      }
      return Result(std::nullopt);
    });
  }

  std::optional<std::pair<std::shared_ptr<const sel::Content>, std::uint64_t>> owned() {
    std::lock_guard lock(mutex_);
    if (!server_ || !server_->owns()) return std::nullopt;
    return std::make_pair(content_, token_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<SelectionServer> server_;
  std::shared_ptr<const sel::Content> content_;
  std::uint64_t token_ = 0;
  std::mutex read_mutex_;
  std::unique_ptr<SelectionReader> reader_;
};

Clipboard::Clipboard(std::unique_ptr<ClipboardImpl> impl) : impl_(std::move(impl)) {}
Clipboard::~Clipboard() = default;

ClipboardResult<Clipboard*> Clipboard::instance() {
  static std::mutex mutex;
  static Clipboard* clipboard = nullptr;
  std::lock_guard lock(mutex);
  if (clipboard != nullptr) return clipboard;
  // Fail early and clearly on a desktop without data control.
  std::string error;
  auto connection = Connection::open(&error);
  if (!connection) return ClipboardResult<Clipboard*>::failure(error);
  if (find_data_control(*connection) == nullptr) {
    return ClipboardResult<Clipboard*>::failure(std::string(kNoDataControlError));
  }
  clipboard = new Clipboard(std::make_unique<ClipboardImpl>());
  return clipboard;
}

ClipboardError Clipboard::set_text(std::string_view text) {
  return impl_->set(sel::text_content(text));
}

ClipboardError Clipboard::set_html(std::string_view html_document,
                                   std::string_view plain_alternative) {
  return impl_->set(sel::html_content(html_document, plain_alternative));
}

ClipboardError Clipboard::set_image(const RgbaPixels& image) {
  auto png = sel::encode_png(image.width, image.height, image.pixels);
  if (!png.error.empty()) return png.error;
  return impl_->set(sel::png_content(std::move(png.png)));
}

ClipboardError Clipboard::clear() {
  return impl_->set(sel::empty_content());
}

ClipboardResult<std::vector<std::string>> Clipboard::targets() {
  return impl_->targets();
}

ClipboardResult<std::string> Clipboard::read_text() {
  auto text = impl_->read_first(
      {kTextTypes[0], kTextTypes[1], kTextTypes[2], kTextTypes[3], kTextTypes[4]});
  if (!text) return ClipboardResult<std::string>::failure(text.error());
  if (!text.value()) {
    return ClipboardResult<std::string>::failure(std::string(common::x11::kNoTextError));
  }
  auto& [type, bytes] = *text.value();
  if (type == "STRING") return sel::latin1_to_utf8(bytes);
  return std::move(bytes);
}

ClipboardResult<std::optional<std::string>> Clipboard::read_html() {
  auto html = impl_->read_first({"text/html"});
  if (!html) return ClipboardResult<std::optional<std::string>>::failure(html.error());
  if (!html.value()) return std::optional<std::string>();
  return std::optional<std::string>(sel::html_to_utf8(html.value()->second));
}

ClipboardResult<std::optional<std::vector<std::uint8_t>>> Clipboard::read_rtf() {
  using Result = ClipboardResult<std::optional<std::vector<std::uint8_t>>>;
  auto rtf = impl_->read_first({"text/rtf", "application/rtf", "text/richtext"});
  if (!rtf) return Result::failure(rtf.error());
  if (!rtf.value()) return std::optional<std::vector<std::uint8_t>>();
  const std::string& bytes = rtf.value()->second;
  return std::optional<std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

ClipboardResult<std::vector<std::string>> Clipboard::read_uri_list() {
  auto list = impl_->read_first({"text/uri-list"});
  if (!list) return ClipboardResult<std::vector<std::string>>::failure(list.error());
  if (!list.value()) return std::vector<std::string>();
  return uris_of(list.value()->second);
}

ClipboardResult<std::vector<std::string>> Clipboard::read_gnome_copied_files() {
  auto list = impl_->read_first({"x-special/gnome-copied-files"});
  if (!list) return ClipboardResult<std::vector<std::string>>::failure(list.error());
  if (!list.value()) return std::vector<std::string>();
  auto lines = uris_of(list.value()->second);
  // The first line says "copy" or "cut".
  if (!lines.empty() && lines.front().find(':') == std::string::npos) lines.erase(lines.begin());
  return lines;
}

ClipboardResult<std::vector<std::uint8_t>> Clipboard::read_target(std::string_view mime_type) {
  using Result = ClipboardResult<std::vector<std::uint8_t>>;
  auto bytes = impl_->read_first({mime_type});
  if (!bytes) return Result::failure(bytes.error());
  if (!bytes.value())
    return Result::failure("the clipboard does not offer " + std::string(mime_type));
  const std::string& data = bytes.value()->second;
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

ClipboardError Clipboard::persist_on_exit() {
  auto owned = impl_->owned();
  if (!owned) return std::nullopt;
  // The keeper learns our token where the X11 keeper learns our window; it decides from its
  // own environment that this is a Wayland session.
  return sel::hand_to_keeper(sel::default_keeper_path(), static_cast<Window>(owned->second),
                             sel::serialize(*owned->first));
}

}  // namespace common::wayland
