#include "common/x11/selection_server.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>

namespace common::x11::selection {
namespace {

// Requests far below the server's limit keep every chunk cheap for both sides.
std::size_t chunk_size_for(Display* display) {
  long units = XExtendedMaxRequestSize(display);
  if (units == 0) units = XMaxRequestSize(display);
  std::size_t bytes = static_cast<std::size_t>(units) * 4;
  return std::clamp<std::size_t>(bytes / 4, 4096, 1 << 20);
}

}  // namespace

Server::Server(const Connection& connection)
    : connection_(connection), display_(connection.display()) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display_, window_, PropertyChangeMask);
  clipboard_ = connection.atom("CLIPBOARD");
  targets_ = connection.atom("TARGETS");
  timestamp_ = connection.atom("TIMESTAMP");
  multiple_ = connection.atom("MULTIPLE");
  incr_ = connection.atom("INCR");
  atom_pair_ = connection.atom("ATOM_PAIR");
  stamp_property_ = connection.atom("_SELECTION_OWNER_TIMESTAMP");
  chunk_size_ = chunk_size_for(display_);
}

Server::~Server() {
  for (const auto& [key, transfer] : transfers_) XSelectInput(display_, key.first, NoEventMask);
  XDestroyWindow(display_, window_);
  XFlush(display_);
}

std::optional<std::string> Server::acquire(std::shared_ptr<const Content> content,
                                           Deadline deadline,
                                           const std::vector<Window>* only_from) {
  auto handle_other = [this](const XEvent& event) { handle(event); };
  auto time = server_time(display_, window_, stamp_property_, deadline, handle_other);
  if (!time) {
    return connection_.alive() ? "timed out waiting for a server timestamp"
                               : "the connection to the X server was lost";
  }
  if (only_from != nullptr) {
    XGrabServer(display_);
    Window owner = XGetSelectionOwner(display_, clipboard_);
    bool allowed = std::find(only_from->begin(), only_from->end(), owner) != only_from->end();
    if (allowed) XSetSelectionOwner(display_, clipboard_, window_, *time);
    XUngrabServer(display_);
    XFlush(display_);
    if (!allowed) return "another program owns the clipboard now";
  } else {
    XSetSelectionOwner(display_, clipboard_, window_, *time);
  }
  if (XGetSelectionOwner(display_, clipboard_) != window_) {
    return "the X server did not give us the clipboard selection";
  }
  content_ = std::move(content);
  content_atoms_.clear();
  for (const auto& format : content_->formats) {
    content_atoms_.push_back(connection_.atom(format.target.c_str()));
  }
  owned_since_ = *time;
  return std::nullopt;
}

void Server::handle(const XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      on_request(event.xselectionrequest);
      break;
    case SelectionClear:
      if (event.xselectionclear.window == window_ &&
          event.xselectionclear.selection == clipboard_) {
        content_.reset();
        content_atoms_.clear();
      }
      break;
    case PropertyNotify:
      if (event.xproperty.state == PropertyDelete) on_property_deleted(event.xproperty);
      break;
    default:
      break;
  }
}

void Server::on_request(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Obsolete requestors name no property: the target doubles as one.
  Atom property = request.property != None ? request.property : request.target;
  bool ours = content_ != nullptr && request.selection == clipboard_ && request.owner == window_ &&
              (request.time == CurrentTime || request.time >= owned_since_);
  if (ours) {
    bool converted =
        request.target == multiple_
            ? request.property != None && convert_multiple(request.requestor, request.property)
            : convert(request.requestor, request.target, property);
    if (converted) reply.property = property;
  }
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

bool Server::convert(Window requestor, Atom target, Atom property) {
  if (target == targets_) {
    write_targets(requestor, property);
    return true;
  }
  if (target == timestamp_) {
    long time = static_cast<long>(owned_since_);
    XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&time), 1);
    return true;
  }
  auto found = std::find(content_atoms_.begin(), content_atoms_.end(), target);
  if (found == content_atoms_.end() || target == None) return false;
  const Format& format = content_->formats[found - content_atoms_.begin()];
  Atom type = connection_.atom(format.type.c_str());
  if (format.data->size() > chunk_size_) {
    start_incremental(requestor, property, type, format.data);
  } else {
    XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(format.data->data()),
                    static_cast<int>(format.data->size()));
  }
  return true;
}

void Server::write_targets(Window requestor, Atom property) {
  std::vector<long> atoms = {static_cast<long>(targets_), static_cast<long>(timestamp_),
                             static_cast<long>(multiple_)};
  for (Atom atom : content_atoms_) atoms.push_back(static_cast<long>(atom));
  XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

bool Server::convert_multiple(Window requestor, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, requestor, property, 0, 1 << 16, False, AnyPropertyType, &type,
                         &format, &count, &remaining, &data) != Success ||
      data == nullptr) {
    return false;
  }
  std::vector<long> pairs(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  XFree(data);
  if (format != 32 || count % 2 != 0) return false;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    Atom target = static_cast<Atom>(pairs[i]);
    Atom target_property = static_cast<Atom>(pairs[i + 1]);
    // A failed conversion is reported by clearing its property in the pair list.
    if (target == multiple_ || target_property == None ||
        !convert(requestor, target, target_property)) {
      pairs[i + 1] = None;
    }
  }
  XChangeProperty(display_, requestor, property, atom_pair_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  return true;
}

void Server::start_incremental(Window requestor, Atom property, Atom type,
                               std::shared_ptr<const std::string> data) {
  // Watch the requestor's window before the INCR property lands there: its deletion is the
  // requestor's signal to start.
  XSelectInput(display_, requestor, PropertyChangeMask);
  long size_hint = static_cast<long>(std::min<std::size_t>(data->size(), LONG_MAX));
  XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&size_hint), 1);
  Transfer& transfer = transfers_[{requestor, property}];
  transfer = Transfer{type, std::move(data), 0, SteadyClock::now() + kIdleTransferTimeout};
}

void Server::on_property_deleted(const XPropertyEvent& event) {
  auto found = transfers_.find({event.window, event.atom});
  if (found == transfers_.end()) return;
  Transfer& transfer = found->second;
  std::size_t left = transfer.data->size() - transfer.offset;
  std::size_t chunk = std::min(left, chunk_size_);
  // The zero-length chunk that follows the last one ends the transfer.
  XChangeProperty(display_, event.window, event.atom, transfer.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.offset),
                  static_cast<int>(chunk));
  transfer.offset += chunk;
  transfer.idle_deadline = SteadyClock::now() + kIdleTransferTimeout;
  if (chunk == 0) finish_transfer(found);
  XFlush(display_);
}

void Server::finish_transfer(std::map<TransferKey, Transfer>::iterator transfer) {
  Window requestor = transfer->first.first;
  transfers_.erase(transfer);
  if (!requestor_has_transfers(requestor)) XSelectInput(display_, requestor, NoEventMask);
}

bool Server::requestor_has_transfers(Window requestor) const {
  auto next = transfers_.lower_bound({requestor, 0});
  return next != transfers_.end() && next->first.first == requestor;
}

std::optional<Deadline> Server::expire_idle_transfers() {
  auto now = SteadyClock::now();
  std::optional<Deadline> next;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    auto current = it++;
    if (current->second.idle_deadline <= now) {
      finish_transfer(current);
    } else if (!next || current->second.idle_deadline < *next) {
      next = current->second.idle_deadline;
    }
  }
  return next;
}

}  // namespace common::x11::selection
