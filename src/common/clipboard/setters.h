#pragma once
// The writes a clipboard object offers (text, text with HTML, an image, a saved snapshot,
// nothing), each made into a content of the clipboard core and handed whole to the object's
// set_content: written once for the transports that serve a whole content at a time (X11
// selections, Wayland data control, GNOME's remote desktop). `Clipboard` derives from
// ContentSetters<Clipboard> and befriends it.

#include <memory>
#include <string>
#include <utility>

#include "common/clipboard/content.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace common::clipboard {

template <class Clipboard>
class ContentSetters {
 public:
  // Each returns once the desktop has made the content the clipboard.
  MaybeError set_text(std::string text, History history = History::Record) {
    return self().set_content(Content::text(std::move(text), history));
  }
  // The same, sharing the text with its other holders instead of copying it.
  MaybeError set_text(SharedText text, History history = History::Record) {
    return self().set_content(Content::text(std::move(text), history));
  }
  MaybeError set_html(std::string html_document, std::string plain_alternative,
                      History history = History::Record) {
    return self().set_content(
        Content::html(std::move(html_document), std::move(plain_alternative), history));
  }
  MaybeError set_image(const RgbaImage& image, History history = History::Record) {
    auto content = Content::image(image, history);
    if (!content) return content.error();
    return self().set_content(std::move(*content));
  }
  // What a snapshot saved (Content::saved), its types in the order it saved them.
  MaybeError set_snapshot(const Snapshot& snapshot, History history = History::Record) {
    return self().set_content(Content::saved(snapshot, history));
  }
  // Owns the clipboard with no content, so reads find nothing until another client copies.
  MaybeError clear() { return self().set_content(Content::empty()); }

 protected:
  ContentSetters() = default;
  ~ContentSetters() = default;

 private:
  Clipboard& self() { return static_cast<Clipboard&>(*this); }
};

}  // namespace common::clipboard
