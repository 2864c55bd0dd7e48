#pragma once
// The Wayland clipboard (the seat's selection) as one process-wide object, shared by both
// programs' Wayland backends: the Wayland transport of the clipboard core (common/clipboard/),
// with data control carrying the content's forms as MIME types. Safe to use from any thread.
// The same operations as the X11 transport (common/x11/clipboard.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/content.h"
#include "common/clipboard/errors.h"
#include "common/clipboard/reader.h"
#include "common/clipboard/setters.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace common::wayland {

// Every source of ours also offers this type with a number of its own, so the keeper can tell
// that the selection is still the one it was handed, and never displace a newer one.
inline constexpr std::string_view kOwnerTokenPrefix = "application/x-clipboard-owner-";
std::string owner_token_type(std::uint64_t token);
// A fresh token, unlike any other of the process.
std::uint64_t new_owner_token();

struct Offer;
// What a content is offered as on Wayland: its forms as MIME types (our text also as
// text/plain), the MIME forms first (a saved content: in its saved order), then the owner token.
Offer offer_for(std::shared_ptr<const clipboard::Content> content, std::uint64_t token);

class ClipboardImpl;

class Clipboard : public clipboard::ContentSetters<Clipboard> {
 public:
  // The one clipboard of the process; kNoDataControlError when the compositor offers none.
  static Result<Clipboard*> instance();

  // The setters (clipboard/setters.h) return once the compositor has made the content the
  // selection; clear() owns it with no content, so reads find nothing until another client
  // copies.

  // Reads follow the rules of common/clipboard/reader.h; this object is their Wayland
  // transport. Our own owner token type is never among the types read.
  clipboard::Reader& reader();

  // Hands what we own to the clipboard keeper ("clipboard-keeper wayland TOKEN"), which keeps
  // serving it after we exit unless the selection changed hands meanwhile. Does nothing when
  // another client took the selection. The error text says why nothing was handed over.
  MaybeError persist_on_exit();

  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

 private:
  friend class clipboard::ContentSetters<Clipboard>;
  explicit Clipboard(std::unique_ptr<ClipboardImpl> impl);
  MaybeError set_content(std::shared_ptr<const clipboard::Content> content);
  ~Clipboard();
  std::unique_ptr<ClipboardImpl> impl_;
};

}  // namespace common::wayland
