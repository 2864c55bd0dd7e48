#pragma once
// The owner side of the CLIPBOARD selection on one connection, driven by one thread: takes
// ownership at a real server timestamp and answers SelectionRequests (TARGETS, TIMESTAMP,
// MULTIPLE, the content's targets; INCR for data larger than a request may carry). Several
// transfers may run at once; one whose requestor stops reading is dropped after an idle time.
// After a SelectionClear it serves nothing new but finishes the transfers in flight.

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/x11/selection_content.h"
#include "common/x11/selection_display.h"

namespace common::x11::selection {

class Server {
 public:
  static constexpr std::chrono::seconds kIdleTransferTimeout{5};

  // Creates the owner window on `connection`, which must outlive the server.
  explicit Server(const Connection& connection);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  Window window() const { return window_; }

  // Owns CLIPBOARD with `content`. With `only_from`, ownership is taken only while the
  // selection belongs to one of those windows (None meaning nobody), checked and taken under a
  // server grab so that a newer owner is never displaced. Events that arrive meanwhile are
  // handled. Nothing on success, else why ownership was not confirmed.
  std::optional<std::string> acquire(std::shared_ptr<const Content> content, Deadline deadline,
                                     const std::vector<Window>* only_from = nullptr);

  void handle(const XEvent& event);
  // Drops transfers idle for too long; when the next one would expire.
  std::optional<Deadline> expire_idle_transfers();

  // What we serve, or nothing once another client took the selection.
  std::shared_ptr<const Content> content() const { return content_; }
  bool transfers_in_flight() const { return !transfers_.empty(); }

 private:
  struct Transfer {
    Atom type = None;
    std::shared_ptr<const std::string> data;
    std::size_t offset = 0;
    Deadline idle_deadline;
  };
  using TransferKey = std::pair<Window, Atom>;  // requestor window, property

  void on_request(const XSelectionRequestEvent& request);
  void on_property_deleted(const XPropertyEvent& event);
  bool convert(Window requestor, Atom target, Atom property);
  bool convert_multiple(Window requestor, Atom property);
  void write_targets(Window requestor, Atom property);
  void start_incremental(Window requestor, Atom property, Atom type,
                         std::shared_ptr<const std::string> data);
  void finish_transfer(std::map<TransferKey, Transfer>::iterator transfer);
  bool requestor_has_transfers(Window requestor) const;

  const Connection& connection_;
  Display* display_;
  Window window_ = None;
  Atom clipboard_, targets_, timestamp_, multiple_, incr_, atom_pair_, stamp_property_;
  std::size_t chunk_size_;
  std::shared_ptr<const Content> content_;
  std::vector<Atom> content_atoms_;  // content_->formats[i].target interned
  Time owned_since_ = CurrentTime;
  std::map<TransferKey, Transfer> transfers_;
};

}  // namespace common::x11::selection
