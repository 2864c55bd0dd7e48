#pragma once
// The seat's clipboard through the data-control protocol, as raw MIME-typed bytes: the
// standard ext_data_control_manager_v1 when the compositor has it, else the wlroots
// zwlr_data_control_manager_v1. Both carry the same messages, so one implementation serves
// both names. Reads and transfers end at deadlines; nothing waits on a silent peer forever.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/clipboard/reader.h"
#include "common/result.h"
#include "common/unique_fd.h"
#include "common/wayland/connection.h"

struct wl_proxy;

namespace common::wayland {

// Which of the two protocols a connection uses: the interfaces its objects are made with.
struct DataControlProtocol;
const DataControlProtocol* find_data_control(const Connection& connection);

// What a source offers: its MIME types in order of preference, and the bytes of one of them,
// produced when a reader first asks (nullptr when they cannot be produced). bytes_for is
// called from transfer threads and must be safe to call concurrently.
struct Offer {
  std::vector<std::string> mime_types;
  std::function<std::shared_ptr<const std::string>(const std::string& mime_type)> bytes_for;
};

// Reads the current selection on a connection of its own. One thread at a time.
class SelectionReader {
 public:
  // kNoDataControlError when the compositor has no data-control protocol.
  static Result<std::unique_ptr<SelectionReader>> open();
  ~SelectionReader();
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;

  // The MIME types the selection is offered in now; empty when the selection is empty.
  Result<std::vector<std::string>> types(Deadline deadline);
  // A number for the current selection, another once it changes (also to the same client
  // anew); unique within the process.
  Result<std::uint64_t> selection_serial(Deadline deadline);
  // The selection's bytes in one MIME type, read for as long as the owner keeps sending: it
  // stalls when the owner sends nothing for limits.stall_timeout, and fails beyond
  // limits.max_bytes. Absent when the type is not offered.
  clipboard::Fetched read(std::string_view mime_type, const clipboard::ReadLimits& limits);

  struct State;

 private:
  SelectionReader() = default;
  MaybeError refresh(Deadline deadline);

  std::unique_ptr<Connection> connection_;
  const DataControlProtocol* protocol_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* device_ = nullptr;
  std::unique_ptr<State> state_;
};

class ServingConnection;

// Serves one Offer as the seat's selection until another client takes the selection or the
// server is destroyed (then the selection empties unless someone else owns it). Every server of
// the process is served from one thread on one connection of its own.
class SelectionServer {
 public:
  // Returns once the compositor has made the offer the selection, so a paste keystroke sent
  // afterwards on any connection finds it.
  static Result<std::unique_ptr<SelectionServer>> start(Offer offer);
  ~SelectionServer();
  SelectionServer(const SelectionServer&) = delete;
  SelectionServer& operator=(const SelectionServer&) = delete;

  // False once another client took the selection.
  bool owns() const;
  // Blocks until another client took the selection (or the compositor went away) and every
  // transfer in flight has ended.
  void wait_until_replaced();

  struct Shared;

 private:
  SelectionServer() = default;

  std::shared_ptr<ServingConnection> serving_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace common::wayland
