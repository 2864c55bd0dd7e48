#pragma once
// The backend's way into libquillpick-session.so (see session_module_api.h). The accessibility
// calls of atspi_selection.h are implemented here on top of it too; this header adds what the
// pasteboard needs.

#include <string>

#include "quillpick/platform/platform.h"

namespace quillpick::x11 {

// A URI whose scheme is "file", decoded to its local path ("file:///tmp/a%20b" -> "/tmp/a b").
// A malformed file URI is parsed but not a file URL; without the module the URI did not parse
// (the caller then keeps the string as it is).
ParsedUrl parse_file_uri(const std::string& uri);

}  // namespace quillpick::x11
