#pragma once
// The entry of quillpick: reads the command word, runs one command, gives the exit status.

#include <cstdio>
#include <functional>
#include <memory>

#include "quillpick/platform/platform.h"

namespace quillpick {

inline constexpr const char* kUsageText =
    "Usage: quillpick <check-accessibility|request-accessibility|get-selection>";

// The platform is made only for a recognised command, so the two errors touch no system service.
using PlatformFactory = std::function<std::unique_ptr<Platform>()>;

int runCommandLine(int argc, const char* const* argv, const PlatformFactory& makePlatform,
                   std::FILE* out);

}  // namespace quillpick
