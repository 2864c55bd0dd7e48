#pragma once
// A content as one byte stream, as the keeper program receives it: the source (text, HTML
// with its plain alternative, PNG, a snapshot's saved forms), not its converted forms, which
// the keeper makes on demand.

#include <memory>
#include <string>
#include <string_view>

#include "common/clipboard/content.h"

namespace common::clipboard {

std::string serialize(const Content& content);
// Null when the bytes are not a complete content in this format.
std::shared_ptr<const Content> deserialize(std::string_view bytes);

}  // namespace common::clipboard
