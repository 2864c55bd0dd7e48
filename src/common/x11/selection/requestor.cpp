#include "common/x11/selection/requestor.h"

#include <X11/Xatom.h>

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

Conversion Requestor::convert(const std::string& target, Deadline deadline) {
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
  bool answered = wait_for_event(display, event, deadline, is_answer);
  bool incremental = false;
  if (!answered) {
    out.error = connection_.alive() ? "timed out waiting for the clipboard owner to send " + target
                                    : "the connection to the X server was lost";
  } else if (event.xselection.property == None) {
    out.outcome = Conversion::Outcome::Refused;
    return out;
  } else if (read_property(out, incremental) &&
             (!incremental || read_incremental(out, deadline, target))) {
    out.outcome = Conversion::Outcome::Data;
    return out;
  }
  // A late answer from an owner we gave up on must not be taken for the next one's: events
  // for the old window are ignored from now on.
  create_window();
  return out;
}

bool Requestor::read_property(Conversion& out, bool& incremental) {
  PropertyRequest request;
  request.remove = true;
  auto read = x11::read_property(connection_.display(), window_, property_, request);
  if (!read) {
    out.error = "the clipboard owner's data could not be read";
    return false;
  }
  incremental = read->type == incr_;
  if (out.type.empty() || !incremental) out.type = connection_.atom_name(read->type);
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

bool Requestor::read_incremental(Conversion& out, Deadline deadline, const std::string& target) {
  Display* display = connection_.display();
  out.type.clear();
  for (;;) {
    XEvent event;
    auto is_chunk = [&](const XEvent& e) {
      return e.type == PropertyNotify && e.xproperty.window == window_ &&
             e.xproperty.atom == property_ && e.xproperty.state == PropertyNewValue;
    };
    if (!wait_for_event(display, event, deadline, is_chunk)) {
      out.error = connection_.alive()
                      ? "timed out waiting for the clipboard owner to send all of " + target
                      : "the connection to the X server was lost";
      return false;
    }
    std::size_t before = out.bytes.size() + out.items.size();
    bool nested = false;
    if (!read_property(out, nested)) return false;
    if (out.bytes.size() + out.items.size() == before) return true;  // the closing empty chunk
  }
}

}  // namespace common::x11::selection
