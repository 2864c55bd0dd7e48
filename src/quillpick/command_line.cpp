#include "quillpick/command_line.h"

#include <string>
#include <string_view>

#include "quillpick/capture_flow.h"
#include "quillpick/responses.h"

namespace quillpick {

int runCommandLine(int argc, const char* const* argv, const PlatformFactory& makePlatform,
                   std::FILE* out) {
  if (argc < 2) {
    outputError(out, kUsageText);
    return 1;
  }
  const std::string_view command = argv[1];
  using Command = void (*)(Platform&, std::FILE*);
  Command run = nullptr;
  if (command == "check-accessibility") {
    run = checkAccessibility;
  } else if (command == "request-accessibility") {
    run = requestAccessibility;
  } else if (command == "get-selection") {
    run = getSelection;
  } else {
    outputError(out, "Unknown command: " + std::string(command));
    return 1;
  }
  const std::unique_ptr<Platform> platform = makePlatform();
  run(*platform, out);
  return 0;
}

}  // namespace quillpick
