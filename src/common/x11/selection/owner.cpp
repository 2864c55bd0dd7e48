#include "common/x11/selection/owner.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>

#include "common/clipboard/targets.h"
#include "common/x11/property.h"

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

Owner::Owner(const Connection& connection, std::string_view selection)
    : connection_(connection), display_(connection.display()) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display_, window_, PropertyChangeMask);
  // Every name this owner ever uses, interned in one round trip.
  std::vector<std::string> names = {std::string(selection),
                                    std::string(clipboard::kTargets),
                                    std::string(clipboard::kTimestamp),
                                    std::string(clipboard::kMultiple),
                                    "INCR",
                                    "ATOM_PAIR",
                                    "_SELECTION_OWNER_TIMESTAMP"};
  for (std::string_view name : clipboard::kOfferedNames) names.emplace_back(name);
  std::vector<char*> pointers;
  for (std::string& name : names) pointers.push_back(name.data());
  std::vector<Atom> atoms(names.size(), None);
  XInternAtoms(display_, pointers.data(), static_cast<int>(pointers.size()), False, atoms.data());
  selection_ = atoms[0];
  targets_ = atoms[1];
  timestamp_ = atoms[2];
  multiple_ = atoms[3];
  incr_ = atoms[4];
  atom_pair_ = atoms[5];
  stamp_property_ = atoms[6];
  for (std::size_t i = 0; i < clipboard::kOfferedNames.size(); ++i) {
    form_atoms_.emplace_back(clipboard::kOfferedNames[i], atoms[7 + i]);
  }
  chunk_size_ = chunk_size_for(display_);
}

Owner::~Owner() {
  for (const auto& [key, transfer] : transfers_) XSelectInput(display_, key.first, NoEventMask);
  XDestroyWindow(display_, window_);
  XFlush(display_);
}

Atom Owner::atom_of(std::string_view name) const {
  for (const auto& [form, atom] : form_atoms_) {
    if (form == name) return atom;
  }
  for (const auto& [form, atom] : content_atoms_) {
    if (form == name) return atom;
  }
  return None;
}

std::string_view Owner::name_of(Atom atom) const {
  for (const auto& [form, form_atom] : form_atoms_) {
    if (form_atom == atom) return form;
  }
  for (const auto& [form, form_atom] : content_atoms_) {
    if (form_atom == atom) return form;
  }
  return {};
}

Owner::NamedAtoms Owner::intern_content_atoms(const Content& content) const {
  std::vector<std::string> names;
  const auto add = [&](std::string_view name) {
    const bool known = std::any_of(form_atoms_.begin(), form_atoms_.end(),
                                   [&](const auto& entry) { return entry.first == name; });
    if (!name.empty() && !known && std::find(names.begin(), names.end(), name) == names.end()) {
      names.emplace_back(name);
    }
  };
  // Only a saved content has names of its own; asking any other for its forms would make the
  // Latin-1 form of a large text before the paste rather than when someone asks for it.
  for (const clipboard::SavedForm& form : content.saved_forms()) {
    add(form.name);
    add(form.type);
  }
  NamedAtoms atoms;
  if (names.empty()) return atoms;
  std::vector<char*> pointers;
  for (std::string& name : names) pointers.push_back(name.data());
  std::vector<Atom> interned(names.size(), None);
  XInternAtoms(display_, pointers.data(), static_cast<int>(pointers.size()), False,
               interned.data());
  for (std::size_t i = 0; i < names.size(); ++i)
    atoms.emplace_back(std::move(names[i]), interned[i]);
  return atoms;
}

void Owner::set_content(std::shared_ptr<const Content> content, NamedAtoms atoms) {
  content_ = std::move(content);
  content_atoms_ = std::move(atoms);
}

void Owner::restore_content(std::shared_ptr<const Content> content) {
  auto atoms = content ? intern_content_atoms(*content) : NamedAtoms{};
  set_content(std::move(content), std::move(atoms));
}

// A server timestamp: appends nothing to a property of our own window and takes the time of
// the resulting PropertyNotify. Events that arrive meanwhile are served.
std::optional<Time> Owner::server_time(Deadline deadline) {
  unsigned char nothing = 0;
  XChangeProperty(display_, window_, stamp_property_, XA_INTEGER, 8, PropModeAppend, &nothing, 0);
  XEvent event;
  auto is_stamp = [this](const XEvent& e) {
    return e.type == PropertyNotify && e.xproperty.window == window_ &&
           e.xproperty.atom == stamp_property_ && e.xproperty.state == PropertyNewValue;
  };
  auto handle_other = [this](const XEvent& e) { handle(e); };
  if (!wait_for_event(display_, event, deadline, is_stamp, handle_other)) return std::nullopt;
  return event.xproperty.time;
}

MaybeError Owner::acquire(std::shared_ptr<const Content> content, Deadline deadline,
                          const std::vector<Window>* only_from) {
  // Before the selection is ours: a request that comes right after must find every name.
  NamedAtoms atoms = intern_content_atoms(*content);
  auto time = server_time(deadline);
  if (!time) {
    return connection_.alive() ? "timed out waiting for a server timestamp"
                               : "the connection to the X server was lost";
  }
  if (only_from != nullptr) {
    XGrabServer(display_);
    Window owner = XGetSelectionOwner(display_, selection_);
    bool allowed = std::find(only_from->begin(), only_from->end(), owner) != only_from->end();
    if (allowed) XSetSelectionOwner(display_, selection_, window_, *time);
    XUngrabServer(display_);
    XFlush(display_);
    if (!allowed) return "another program owns the clipboard now";
  } else {
    XSetSelectionOwner(display_, selection_, window_, *time);
  }
  if (XGetSelectionOwner(display_, selection_) != window_) {
    return "the X server did not give us the clipboard selection";
  }
  set_content(std::move(content), std::move(atoms));
  owned_since_ = *time;
  return std::nullopt;
}

void Owner::release() {
  XSetSelectionOwner(display_, selection_, None, owned_since_);
  XFlush(display_);
  set_content(nullptr, {});
}

void Owner::handle(const XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      on_request(event.xselectionrequest);
      break;
    case SelectionClear:
      if (event.xselectionclear.window == window_ &&
          event.xselectionclear.selection == selection_) {
        set_content(nullptr, {});
      }
      break;
    case PropertyNotify:
      if (event.xproperty.state == PropertyDelete) on_property_deleted(event.xproperty);
      break;
    default:
      break;
  }
}

void Owner::on_request(const XSelectionRequestEvent& request) {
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
  bool ours = content_ != nullptr && request.selection == selection_ && request.owner == window_ &&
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

bool Owner::convert(Window requestor, Atom target, Atom property) {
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
  const std::string_view name = name_of(target);
  if (name.empty()) return false;
  clipboard::SharedBytes data = content_->bytes(name);
  if (!data) return false;
  const Atom type = atom_of(content_->type_of(name));
  if (data->size() > chunk_size_) {
    start_incremental(requestor, property, type, std::move(data));
  } else {
    XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data->data()),
                    static_cast<int>(data->size()));
  }
  return true;
}

void Owner::write_targets(Window requestor, Atom property) {
  std::vector<long> atoms = {static_cast<long>(targets_), static_cast<long>(timestamp_),
                             static_cast<long>(multiple_)};
  for (const clipboard::Form& form : content_->forms()) {
    atoms.push_back(static_cast<long>(atom_of(form.name)));
  }
  XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

bool Owner::convert_multiple(Window requestor, Atom property) {
  PropertyRequest request;
  request.length = 1 << 16;
  auto read = read_property(display_, requestor, property, request);
  if (!read || read->longs() == nullptr || read->count % 2 != 0) return false;
  std::vector<long> pairs(read->longs(), read->longs() + read->count);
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

void Owner::start_incremental(Window requestor, Atom property, Atom type,
                              clipboard::SharedBytes data) {
  // Watch the requestor's window before the INCR property lands there: its deletion is the
  // requestor's signal to start.
  XSelectInput(display_, requestor, PropertyChangeMask);
  long size_hint = static_cast<long>(std::min<std::size_t>(data->size(), LONG_MAX));
  XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&size_hint), 1);
  Transfer& transfer = transfers_[{requestor, property}];
  transfer = Transfer{type, std::move(data), 0, SteadyClock::now() + kIdleTransferTimeout};
}

void Owner::on_property_deleted(const XPropertyEvent& event) {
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

void Owner::finish_transfer(std::map<TransferKey, Transfer>::iterator transfer) {
  Window requestor = transfer->first.first;
  transfers_.erase(transfer);
  if (!requestor_has_transfers(requestor)) XSelectInput(display_, requestor, NoEventMask);
}

bool Owner::requestor_has_transfers(Window requestor) const {
  auto next = transfers_.lower_bound({requestor, 0});
  return next != transfers_.end() && next->first.first == requestor;
}

std::optional<Deadline> Owner::expire_idle_transfers() {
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
