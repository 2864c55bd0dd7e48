#pragma once
// Owns the GNOME clipboard for one offer through a remote-desktop session of its own, serving
// each type a reader asks for from a thread, until another client takes the clipboard or the
// owner is destroyed: the counterpart of the data-control SelectionServer on wlroots desktops.

#include <memory>
#include <thread>

#include "common/gnome/remote_desktop.h"
#include "common/result.h"
#include "common/wayland/data_control.h"

namespace common::gnome {

class SelectionOwner {
 public:
  // Returns once mutter has made the offer the clipboard, so a paste key sent afterwards finds it.
  static Result<std::unique_ptr<SelectionOwner>> start(wayland::Offer offer);
  // The session ends: mutter then keeps only the plain text of what it offered, if the clipboard
  // was still ours.
  ~SelectionOwner();
  SelectionOwner(const SelectionOwner&) = delete;
  SelectionOwner& operator=(const SelectionOwner&) = delete;

  // False once another client took the clipboard or the session ended.
  bool owns() const;
  // Blocks until another client took the clipboard (or the session ended) and every transfer
  // in flight has ended.
  void wait_until_replaced();

  struct Shared;

 private:
  SelectionOwner() = default;
  void serve();
  void handle(const SessionEvent& event);

  std::unique_ptr<RemoteDesktopSession> session_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace common::gnome
