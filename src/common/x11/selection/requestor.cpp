#include "common/x11/selection/requestor.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "common/x11/property.h"

namespace common::x11::selection {

Requestor::Requestor(Connection connection, std::string_view selection)
    : connection_(std::move(connection)) {
  selection_ = connection_.atom(selection);
  property_ = connection_.atom("_SELECTION_READ");
  incr_ = connection_.atom("INCR");
  create_window();
}

Requestor::~Requestor() {
  if (window_ != None) XDestroyWindow(connection_.display(), window_);
}

void Requestor::create_window() {
  Display* display = connection_.display();
  if (window_ != None) XDestroyWindow(display, window_);
  window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display, window_, PropertyChangeMask);
}

Window Requestor::owner() const {
  return XGetSelectionOwner(connection_.display(), selection_);
}

namespace {

std::size_t received(const Conversion& out) {
  return out.bytes.size() + out.items.size() * 4;
}

}  // namespace

Conversion Requestor::convert(const std::string& target, std::chrono::milliseconds stall_timeout,
                              std::size_t max_bytes) {
  Conversion out;
  Display* display = connection_.display();
  if (owner() == None) {
    if (connection_.alive()) {
      out.outcome = Conversion::Outcome::NoOwner;
    } else {
      out.error = "the connection to the X server was lost";
    }
    return out;
  }
  Atom target_atom = connection_.atom(target);
  XDeleteProperty(display, window_, property_);
  XConvertSelection(display, selection_, target_atom, property_, window_, CurrentTime);
  XEvent event;
  auto is_answer = [&](const XEvent& e) {
    return e.type == SelectionNotify && e.xselection.requestor == window_ &&
           e.xselection.selection == selection_ && e.xselection.target == target_atom;
  };
  bool answered = wait_for_event(display, event, deadline_in(stall_timeout), is_answer);
  bool incremental = false;
  if (!answered) {
    out.timed_out = connection_.alive();
    if (!out.timed_out) out.error = "the connection to the X server was lost";
  } else if (event.xselection.property == None) {
    out.outcome = Conversion::Outcome::Refused;
    return out;
  } else if (read_property(out, incremental, max_bytes) &&
             (!incremental || read_incremental(out, stall_timeout, max_bytes))) {
    out.outcome = Conversion::Outcome::Data;
    return out;
  }
  // What came of a failed transfer is never handed out in part.
  out.bytes = {};
  out.items = {};
  // A late answer from an owner we gave up on must not be taken for the next one's: events
  // for the old window are ignored from now on.
  create_window();
  return out;
}

// False with `too_large` set when the data would go beyond `max_bytes`.
bool Requestor::read_property(Conversion& out, bool& incremental, std::size_t max_bytes) {
  const std::size_t room = max_bytes - std::min(max_bytes, received(out));
  PropertyRequest request;
  request.remove = true;
  // One 32-bit unit more than there is room for: whatever lies beyond shows in `remaining`.
  request.length = static_cast<long>(std::min<std::size_t>(room / 4 + 1, 0x1FFFFFFF));
  auto read = x11::read_property(connection_.display(), window_, property_, request);
  if (!read) {
    out.error = "the clipboard owner's data could not be read";
    return false;
  }
  const std::size_t item_bytes =
      read->format == 32 ? 4 : static_cast<std::size_t>(read->format / 8);
  if (read->remaining > 0 || read->count * item_bytes > room) {
    out.too_large = received(out) + read->count * item_bytes + read->remaining;
    XDeleteProperty(connection_.display(), window_, property_);
    return false;
  }
  incremental = read->type == incr_;
  if (out.type.empty() || !incremental) out.type = connection_.atom_name(read->type);
  if (!incremental && read->count > 0) out.format = read->format;
  if (read->data && !incremental) {
    if (read->format == 32) {
      auto* items = reinterpret_cast<const unsigned long*>(read->data.get());
      out.items.insert(out.items.end(), items, items + read->count);
    } else {
      std::size_t size = read->count * static_cast<std::size_t>(read->format / 8);
      out.bytes.append(reinterpret_cast<const char*>(read->data.get()), size);
    }
  }
  return true;
}

bool Requestor::read_incremental(Conversion& out, std::chrono::milliseconds stall_timeout,
                                 std::size_t max_bytes) {
  Display* display = connection_.display();
  out.type.clear();
  for (;;) {
    XEvent event;
    auto is_chunk = [&](const XEvent& e) {
      return e.type == PropertyNotify && e.xproperty.window == window_ &&
             e.xproperty.atom == property_ && e.xproperty.state == PropertyNewValue;
    };
    // Each chunk gets the whole stall timeout: an owner that keeps sending is bounded by the
    // size limit alone.
    if (!wait_for_event(display, event, deadline_in(stall_timeout), is_chunk)) {
      out.timed_out = out.begun = connection_.alive();
      if (!out.timed_out) out.error = "the connection to the X server was lost";
      return false;
    }
    std::size_t before = out.bytes.size() + out.items.size();
    bool nested = false;
    if (!read_property(out, nested, max_bytes)) return false;
    if (out.bytes.size() + out.items.size() == before) return true;  // the closing empty chunk
  }
}

}  // namespace common::x11::selection
