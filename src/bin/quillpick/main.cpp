// Placeholder entry until the selection tool lands.
#include <cstdio>

int main() {
  std::puts(
      "{\"success\":false,\"error\":\"Usage: quillpick "
      "<check-accessibility|request-accessibility|get-selection>\"}");
  return 1;
}
