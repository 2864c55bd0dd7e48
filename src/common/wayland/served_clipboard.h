#pragma once
// The clipboard object of a transport that serves one whole content at a time, written once for
// data control (common/wayland/clipboard.h) and GNOME's remote desktop (common/gnome/clipboard.h):
// the process's one instance, the content setters (clipboard/setters.h), the reader and the
// hand-over to the keeper. Safe to use from any thread.
//
// `Impl` is the transport, defined where it is implemented, which also instantiates this class
// (its header declares the instantiation extern): a clipboard::Transport with
//   static MaybeError unavailable();           why the desktop has no such clipboard, if so
//   static constexpr std::string_view kKeeper; the keeper's name of the transport
//   MaybeError set(std::shared_ptr<const clipboard::Content>);
//   clipboard::Reader& reader();
//   std::optional<std::pair<std::shared_ptr<const clipboard::Content>, std::uint64_t>> owned();

#include <memory>
#include <mutex>

#include "common/clipboard/content.h"
#include "common/clipboard/keeper.h"
#include "common/clipboard/reader.h"
#include "common/clipboard/setters.h"
#include "common/result.h"

namespace common::wayland {

template <class Impl>
class ServedClipboard : public clipboard::ContentSetters<ServedClipboard<Impl>> {
 public:
  // The one clipboard of the process; Impl::unavailable()'s error on a desktop without it.
  static Result<ServedClipboard*> instance();

  // The setters return once the desktop has made the content the clipboard; clear() owns it
  // with no content, so reads find nothing until another client copies.

  // Reads follow the rules of common/clipboard/reader.h; Impl is their transport. Our own owner
  // token type is never among the types read.
  clipboard::Reader& reader();

  // Hands what we own to the clipboard keeper ("clipboard-keeper KEEPER TOKEN"), which keeps all
  // of it pasteable after we exit unless the clipboard changed hands meanwhile. Does nothing
  // when another client took the clipboard. The error text says why nothing was handed over.
  MaybeError persist_on_exit();

  ServedClipboard(const ServedClipboard&) = delete;
  ServedClipboard& operator=(const ServedClipboard&) = delete;

 private:
  friend class clipboard::ContentSetters<ServedClipboard>;
  explicit ServedClipboard(std::unique_ptr<Impl> impl);
  ~ServedClipboard();
  MaybeError set_content(std::shared_ptr<const clipboard::Content> content);
  std::unique_ptr<Impl> impl_;
};

// Defined out of the class, so that only the transport's own instantiation makes them, where
// Impl is complete.

template <class Impl>
Result<ServedClipboard<Impl>*> ServedClipboard<Impl>::instance() {
  static std::mutex mutex;
  static ServedClipboard* clipboard = nullptr;
  std::lock_guard lock(mutex);
  if (clipboard != nullptr) return clipboard;
  // Fail early and clearly on a desktop without the transport.
  if (auto missing = Impl::unavailable()) return fail(*missing);
  clipboard = new ServedClipboard(std::make_unique<Impl>());
  return clipboard;
}

template <class Impl>
ServedClipboard<Impl>::ServedClipboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

template <class Impl>
ServedClipboard<Impl>::~ServedClipboard() = default;

template <class Impl>
clipboard::Reader& ServedClipboard<Impl>::reader() {
  return impl_->reader();
}

template <class Impl>
MaybeError ServedClipboard<Impl>::persist_on_exit() {
  auto owned = impl_->owned();
  if (!owned) return std::nullopt;
  return clipboard::keep_owned_content(Impl::kKeeper, *owned->first, owned->second);
}

template <class Impl>
MaybeError ServedClipboard<Impl>::set_content(std::shared_ptr<const clipboard::Content> content) {
  return impl_->set(std::move(content));
}

}  // namespace common::wayland
