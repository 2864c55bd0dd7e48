// Backend for systems without a supported desktop: every component fails to open.
#include "inkpress/platform/platform.h"

namespace inkpress {
namespace {

class NoPlatform final : public Platform {
 public:
  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    return fail("no clipboard backend on this platform");
  }
  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    return fail("no input backend on this platform");
  }
  Clock& clock() override { return clock_; }

 private:
  common::SystemClock clock_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<NoPlatform>();
}

}  // namespace inkpress
