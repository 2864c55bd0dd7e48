#pragma once
// What a program puts on a clipboard, independent of the display server: plain text, HTML with
// a plain alternative, a PNG image, or what a snapshot (snapshot.h) saved of another program's
// content. A content is immutable once made and shared between the thread that serves it,
// readers in the same process and the keeper program.
//
// The forms a reader asks for are produced from the source on first request and kept, so
// setting a large text costs no conversion before the paste key goes down.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clipboard/snapshot.h"
#include "common/large_memory.h"
#include "common/result.h"
#include "common/rgba_image.h"

namespace common::clipboard {

// One form on offer: its name (X11 target or MIME type) and the type its bytes are labelled
// with (on X11 the property type; TEXT is sent as UTF8_STRING).
struct Form {
  std::string_view name;
  std::string_view type;
};

// Whether clipboard history managers are asked to leave a content out. Excluded content also
// offers kPasswordManagerHint, the marker such managers look for.
enum class History : std::uint8_t { Record, Exclude };

// Bytes of one form. Shared, so a transfer in flight keeps them alive after the content changes.
using SharedBytes = std::shared_ptr<const std::string>;

class Content : public std::enable_shared_from_this<Content> {
 public:
  enum class Kind { Empty, Text, Html, Png, Saved };

  static std::shared_ptr<const Content> empty();
  static std::shared_ptr<const Content> text(std::string text, History history = History::Record);
  // The same text without a copy: whoever else holds it keeps it unchanged.
  static std::shared_ptr<const Content> text(SharedText text, History history = History::Record);
  static std::shared_ptr<const Content> html(std::string html_document,
                                             std::string plain_alternative,
                                             History history = History::Record);
  // PNG file bytes already encoded.
  static std::shared_ptr<const Content> png(std::string png, History history = History::Record);
  // Encodes the pixels as PNG once (fast settings); fails on inconsistent dimensions.
  static Result<std::shared_ptr<const Content>> image(const RgbaImage& image,
                                                      History history = History::Record);
  // What a snapshot saved, in its order: its saved bytes as they came (under the labels they
  // came with), its plain-text names served from its text as a text content serves them. The
  // forms of one item only (a clipboard here has no other); empty when it saved nothing.
  static std::shared_ptr<const Content> saved(const Snapshot& snapshot,
                                              History history = History::Record);

  Kind kind() const { return kind_; }
  History history() const { return history_; }
  // The HTML document (Html), the PNG bytes (Png), else empty.
  const std::string& main_bytes() const { return main_; }
  // The plain text (Text, Html's alternative, a Saved content's text), else empty.
  const std::string& plain_text() const { return *plain_; }
  // A Saved content's forms (plain-text names without bytes), else none.
  const std::vector<SavedForm>& saved_forms() const { return saved_; }

  // The forms on offer, in preference order. STRING is offered only when the text fits
  // Latin-1; that is decided on the first call.
  std::vector<Form> forms() const;
  // The bytes of the form `name`; null when it is not offered. Converted on first request.
  SharedBytes bytes(std::string_view name) const;
  // The type label of the form `name` (see Form); empty when it is not offered.
  std::string_view type_of(std::string_view name) const;

  Content(Kind kind, std::string main, SharedText plain, History history = History::Record);
  Content(std::vector<SavedForm> saved, SharedText text, History history);

 private:
  bool has_text() const { return kind_ == Kind::Text || kind_ == Kind::Html; }
  bool has_hint() const;
  SharedBytes latin1() const;
  const SavedForm* saved_form(std::string_view name) const;
  // A plain-text name as a text content offers it; nothing for STRING when the text does not
  // fit Latin-1.
  std::optional<Form> text_form(std::string_view name) const;
  SharedBytes text_bytes(std::string_view name) const;

  Kind kind_;
  History history_;
  std::string main_;
  SharedText plain_;  // never null
  std::vector<SavedForm> saved_;
  // Lazily made forms.
  mutable std::mutex mutex_;
  enum class Latin1 { Unknown, SameBytes, Converted, NotRepresentable };
  mutable Latin1 latin1_ = Latin1::Unknown;
  mutable SharedBytes latin1_bytes_;
};

}  // namespace common::clipboard
