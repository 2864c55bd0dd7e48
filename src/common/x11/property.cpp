#include "common/x11/property.h"

#include "common/x11/connection.h"

namespace common::x11 {

std::string_view Property::bytes() const {
  if (format != 8 || !data) return {};
  return {reinterpret_cast<const char*>(data.get()), count};
}

const long* Property::longs() const {
  if (format != 32 || !data) return nullptr;
  return reinterpret_cast<const long*>(data.get());
}

std::optional<Property> read_property(Display* display, Window window, Atom property,
                                      const PropertyRequest& request) {
  Property result;
  unsigned char* data = nullptr;
  ErrorTrap trap(display);
  const int status = XGetWindowProperty(display, window, property, request.offset, request.length,
                                        request.remove ? True : False, request.type, &result.type,
                                        &result.format, &result.count, &result.remaining, &data);
  result.data.reset(data);
  if (status != Success || trap.first_error() != 0) return std::nullopt;
  return result;
}

std::optional<unsigned long> first_cardinal(Display* display, Window window, Atom property,
                                            Atom type) {
  PropertyRequest request;
  request.length = 1;
  request.type = type;
  auto read = read_property(display, window, property, request);
  if (!read || read->type != type || read->count < 1 || read->longs() == nullptr) {
    return std::nullopt;
  }
  return static_cast<unsigned long>(read->longs()[0]);
}

}  // namespace common::x11
