#pragma once
// The GNOME clipboard as one process-wide object, shared by both programs on GNOME's Wayland
// session: the clipboard core's transport over mutter's remote-desktop selection calls. The same
// operations as the data-control clipboard (common/wayland/clipboard.h), with the content's
// forms offered as the same MIME types and the same owner token. Safe to use from any thread.

#include <memory>
#include <string>

#include "common/clipboard/content.h"
#include "common/clipboard/reader.h"
#include "common/clipboard/setters.h"
#include "common/result.h"

namespace common::gnome {

class ClipboardImpl;

class Clipboard : public clipboard::ContentSetters<Clipboard> {
 public:
  // The one clipboard of the process; kNoRemoteDesktopError without mutter's interface.
  static Result<Clipboard*> instance();

  // The setters (clipboard/setters.h) return once mutter has made the content the clipboard;
  // clear() owns it with no content.

  // Reads follow the rules of common/clipboard/reader.h; this object is their GNOME transport.
  // Our own owner token type is never among the types read.
  clipboard::Reader& reader();

  // Hands what we own to the clipboard keeper ("clipboard-keeper gnome TOKEN"), which keeps all
  // of it pasteable after we exit (mutter alone would keep only its plain text), unless the
  // clipboard changed hands meanwhile. The error text says why nothing was handed over.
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

// The clipboard's types now, through a session of its own: the keeper's check that the
// clipboard is still what it was handed.
Result<std::vector<std::string>> current_types();

}  // namespace common::gnome
