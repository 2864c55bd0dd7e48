#pragma once
// The owner side of one X selection (CLIPBOARD or PRIMARY) on one connection, driven by one
// thread: takes ownership at a real server timestamp and answers SelectionRequests (TARGETS,
// TIMESTAMP, MULTIPLE, the content's forms; INCR for data larger than a request may carry).
// The content's forms are converted when a requestor first asks for them. Several transfers
// may run at once; one whose requestor stops reading is dropped after an idle time. After a
// SelectionClear it serves nothing new but finishes the transfers in flight.

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/clipboard/content.h"
#include "common/result.h"
#include "common/x11/connection.h"

namespace common::x11::selection {

using clipboard::Content;

class Owner {
 public:
  static constexpr std::chrono::seconds kIdleTransferTimeout{5};

  // Creates the owner window on `connection`, which must outlive the owner. `selection` names
  // the selection served ("CLIPBOARD", "PRIMARY").
  Owner(const Connection& connection, std::string_view selection);
  ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  Window window() const { return window_; }
  Atom selection() const { return selection_; }

  // Owns the selection with `content`. With `only_from`, ownership is taken only while the
  // selection belongs to one of those windows (None meaning nobody), checked and taken under a
  // server grab so that a newer owner is never displaced. Events that arrive meanwhile are
  // handled. Nothing on success, else why ownership was not confirmed.
  MaybeError acquire(std::shared_ptr<const Content> content, Deadline deadline,
                     const std::vector<Window>* only_from = nullptr);

  // After an acquisition whose requester gave up: serve `content` again (we still own the
  // selection) or let the selection go.
  void restore_content(std::shared_ptr<const Content> content);
  void release();

  void handle(const XEvent& event);
  // Drops transfers idle for too long; when the next one would expire.
  std::optional<Deadline> expire_idle_transfers();

  // What we serve, or nothing once another client took the selection.
  std::shared_ptr<const Content> content() const { return content_; }
  bool transfers_in_flight() const { return !transfers_.empty(); }

 private:
  struct Transfer {
    Atom type = None;
    clipboard::SharedBytes data;
    std::size_t offset = 0;
    Deadline idle_deadline;
  };
  using TransferKey = std::pair<Window, Atom>;  // requestor window, property

  std::optional<Time> server_time(Deadline deadline);
  void on_request(const XSelectionRequestEvent& request);
  void on_property_deleted(const XPropertyEvent& event);
  bool convert(Window requestor, Atom target, Atom property);
  bool convert_multiple(Window requestor, Atom property);
  void write_targets(Window requestor, Atom property);
  void start_incremental(Window requestor, Atom property, Atom type, clipboard::SharedBytes data);
  void finish_transfer(std::map<TransferKey, Transfer>::iterator transfer);
  bool requestor_has_transfers(Window requestor) const;
  // The interned atom of a form name, or None for a name the content does not offer.
  Atom atom_of(std::string_view name) const;
  std::string_view name_of(Atom atom) const;
  // The atoms of a saved content's names and labels beyond the ones every content of ours may
  // have, interned in one round trip; none for any other content.
  using NamedAtoms = std::vector<std::pair<std::string, Atom>>;
  NamedAtoms intern_content_atoms(const Content& content) const;
  void set_content(std::shared_ptr<const Content> content, NamedAtoms atoms);

  const Connection& connection_;
  Display* display_;
  Window window_ = None;
  Atom selection_, targets_, timestamp_, multiple_, incr_, atom_pair_, stamp_property_;
  // Every form name a content of ours can have, interned once (one round trip for all of them).
  std::vector<std::pair<std::string_view, Atom>> form_atoms_;
  // The other names of the content served now.
  NamedAtoms content_atoms_;
  std::size_t chunk_size_;
  std::shared_ptr<const Content> content_;
  Time owned_since_ = CurrentTime;
  std::map<TransferKey, Transfer> transfers_;
};

}  // namespace common::x11::selection
