#include "inkpress/protocol.h"

namespace inkpress {

// Placeholder until the request decoder lands.
Expected<InputMessage> decode_request(std::string_view line) {
  if (line == "{\"type\":\"ping\"}") return InputMessage{Ping{}};
  return fail("expected value at line 1 column 1");
}

}  // namespace inkpress
