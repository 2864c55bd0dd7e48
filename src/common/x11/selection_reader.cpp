#include "common/x11/selection_reader.h"

#include <X11/Xatom.h>

#include <cstring>

namespace common::x11::selection {

Reader::Reader(Connection connection) : connection_(std::move(connection)) {
  clipboard_ = connection_.atom("CLIPBOARD");
  property_ = connection_.atom("_SELECTION_READ");
  incr_ = connection_.atom("INCR");
  create_window();
}

Reader::~Reader() {
  if (window_ != None) XDestroyWindow(connection_.display(), window_);
}

void Reader::create_window() {
  Display* display = connection_.display();
  if (window_ != None) XDestroyWindow(display, window_);
  window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display, window_, PropertyChangeMask);
}

Window Reader::owner() const {
  return XGetSelectionOwner(connection_.display(), clipboard_);
}

Conversion Reader::convert(const std::string& target, Deadline deadline) {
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
  Atom target_atom = connection_.atom(target.c_str());
  XDeleteProperty(display, window_, property_);
  XConvertSelection(display, clipboard_, target_atom, property_, window_, CurrentTime);
  XEvent event;
  auto is_answer = [&](const XEvent& e) {
    return e.type == SelectionNotify && e.xselection.requestor == window_ &&
           e.xselection.selection == clipboard_ && e.xselection.target == target_atom;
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

bool Reader::read_property(Conversion& out, bool& incremental) {
  Display* display = connection_.display();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // Length is in 32-bit units; this asks for everything there is.
  if (XGetWindowProperty(display, window_, property_, 0, 0x1FFFFFFF, True, AnyPropertyType, &type,
                         &format, &count, &remaining, &data) != Success) {
    out.error = "the clipboard owner's data could not be read";
    return false;
  }
  incremental = type == incr_;
  if (out.type.empty() || !incremental) out.type = connection_.atom_name(type);
  if (data != nullptr && !incremental) {
    if (format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);
      out.items.insert(out.items.end(), items, items + count);
    } else {
      std::size_t size = count * static_cast<std::size_t>(format / 8);
      out.bytes.insert(out.bytes.end(), data, data + size);
    }
  }
  if (data != nullptr) XFree(data);
  return true;
}

bool Reader::read_incremental(Conversion& out, Deadline deadline, const std::string& target) {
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
