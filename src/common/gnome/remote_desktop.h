#pragma once
// A session of mutter's remote-desktop interface (org.gnome.Mutter.RemoteDesktop on the session
// bus), which GNOME offers to any program of the user's session without a dialog: key events by
// evdev code on a keyboard of the session's own, and the clipboard without a window (the
// session's selection: offer types, serve them when asked, read the current selection).
//
// Each session lives on a D-Bus connection of its own and ends when that connection closes;
// mutter takes its calls only from that connection. One thread at a time; every call ends at a
// deadline.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/linux/backend_choice.h"
#include "common/linux/dbus.h"
#include "common/result.h"
#include "common/unique_fd.h"

namespace common::gnome {

using dbus::Deadline;
using dbus::deadline_in;

inline constexpr std::string_view kRemoteDesktopService = linux_desktop::kMutterRemoteDesktop;
// Why keys and the clipboard cannot work on a Wayland desktop that has neither the compositor
// protocols nor mutter's interface; the names tell an administrator what is missing.
inline constexpr std::string_view kNoRemoteDesktopError =
    "this GNOME desktop offers no remote-desktop interface on the session bus "
    "(org.gnome.Mutter.RemoteDesktop)";

// How long one call to mutter may take; it answers at once unless it hangs.
inline constexpr std::chrono::milliseconds kCallTimeout{2000};

// Another client (or this session) now owns the clipboard, offering `mime_types`.
struct SelectionOwnerChanged {
  std::vector<std::string> mime_types;
  bool session_is_owner = false;
};
// A reader wants the session's selection as `mime_type`: answer with selection_write(serial).
struct SelectionTransfer {
  std::string mime_type;
  std::uint32_t serial = 0;
};
// Mutter ended the session.
struct SessionClosed {};
using SessionEvent = std::variant<SelectionOwnerChanged, SelectionTransfer, SessionClosed>;

class RemoteDesktopSession {
 public:
  enum class Use {
    // Started: the session has a keyboard on the seat.
    Keyboard,
    // Not started (no device appears), its clipboard enabled; `offered` makes it the owner of
    // the selection in those types at once.
    Clipboard,
    // Made and nothing else: whether mutter lets us in at all.
    Unstarted,
  };

  // kNoRemoteDesktopError when mutter's interface is not on the session bus; else why mutter
  // refused.
  static Result<std::unique_ptr<RemoteDesktopSession>> open(
      Use use, const std::vector<std::string>& offered = {},
      Deadline deadline = deadline_in(kCallTimeout));
  // Stops the session and closes its connection.
  ~RemoteDesktopSession();
  RemoteDesktopSession(const RemoteDesktopSession&) = delete;
  RemoteDesktopSession& operator=(const RemoteDesktopSession&) = delete;

  MaybeError notify_keycode(std::uint32_t evdev_code, bool pressed);
  // Where to write the bytes a SelectionTransfer asked for; then selection_write_done.
  Result<UniqueFd> selection_write(std::uint32_t serial);
  MaybeError selection_write_done(std::uint32_t serial, bool success);
  // The current selection as `mime_type`, to be read to its end (the descriptor does not
  // block). kNoSelectionOwner when nobody owns the clipboard.
  Result<UniqueFd> selection_read(std::string_view mime_type);

  // A round trip that mutter answers after every signal it sent this session before, so the
  // events queued afterwards are all there were.
  MaybeError sync(Deadline deadline);
  // The next signal of the session; nothing when none came by the deadline.
  Result<std::optional<SessionEvent>> next_event(Deadline deadline);

  // False once the connection is gone or mutter closed the session.
  bool alive() const;
  // For a thread that waits on the session and on something else.
  int poll_fd() const { return connection_->poll_fd(); }
  bool has_queued() { return connection_->has_queued(); }

 private:
  RemoteDesktopSession(std::unique_ptr<dbus::Connection> connection, std::string path,
                       std::string mutter);
  Result<dbus::Message> call(std::string_view method, const std::vector<dbus::Argument>& arguments,
                             Deadline deadline = deadline_in(kCallTimeout));

  std::unique_ptr<dbus::Connection> connection_;
  std::string path_;
  // mutter's unique name: signals from anyone else are not the session's, whatever they claim.
  std::string mutter_;
  bool closed_ = false;
};

// The error text of selection_read when nobody owns the clipboard.
inline constexpr std::string_view kNoSelectionOwner = "nobody owns the clipboard";

}  // namespace common::gnome
