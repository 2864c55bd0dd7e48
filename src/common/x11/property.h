#pragma once
// Reading window properties: the one place that calls XGetWindowProperty and frees its reply.

#include <X11/Xlib.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace common::x11 {

struct XFreeDeleter {
  void operator()(void* data) const noexcept {
    if (data != nullptr) XFree(data);
  }
};

// One property as the server gave it. An absent property has type None and no data.
struct Property {
  Atom type = None;
  int format = 0;               // 8, 16 or 32
  unsigned long count = 0;      // items of `format` bits
  unsigned long remaining = 0;  // bytes left beyond what was asked for
  std::unique_ptr<unsigned char, XFreeDeleter> data;

  // Format 8 data as bytes (empty for other formats).
  std::string_view bytes() const;
  // Format 32 data as Xlib hands it: one long per item (empty for other formats).
  const long* longs() const;
};

struct PropertyRequest {
  long offset = 0;           // in 32-bit units
  long length = 0x1FFFFFFF;  // in 32-bit units; the default asks for everything
  bool remove = false;       // delete the property once it is read whole
  Atom type = AnyPropertyType;
};

// Nothing when the request failed (the window vanished, say); errors are not reported.
std::optional<Property> read_property(Display* display, Window window, Atom property,
                                      const PropertyRequest& request = {});

// The first 32-bit item of a property of `type`; nothing when it is missing, of another type
// or empty.
std::optional<unsigned long> first_cardinal(Display* display, Window window, Atom property,
                                            Atom type);

}  // namespace common::x11
