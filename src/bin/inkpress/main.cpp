// Placeholder entry until the request loop lands.
#include <iostream>
#include <string>

#include "inkpress/protocol.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    auto request = inkpress::decode_request(line);
    if (!request) {
      inkpress::send_message(inkpress::Done{false, "Parse error: " + request.error()});
      continue;
    }
    inkpress::send_message(inkpress::Pong{});
  }
  return 0;
}
