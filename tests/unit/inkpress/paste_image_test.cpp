#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "inkpress/paste.h"
#include "inkpress/protocol.h"
#include "support/fake_platform.h"
#include "support/memory_stream.h"

namespace inkpress {
namespace {

// A 3x2 greyscale PNG without alpha: grey values 0, 17, 128 / 200, 254, 255.
constexpr const char* kGreyPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAAAAAC4HznGAAAAEElEQVR4nGNkEMxnOPHvPwAH9ANHCVHngQAAAABJRU5E"
    "rkJggg==";
// Valid base64 of bytes that are no picture (the start of a PDF).
constexpr const char* kNotAnImage = "JVBERi0xLjcgbm90IGEgcGljdHVyZQ==";

// One paste on a fresh fake platform, with the diagnostic stream captured.
class Harness {
 public:
  Harness() {
    set_streams(nullptr, err_.file());
    set_log_clock(&platform.virtual_clock());
    clipboard_ = std::move(platform.open_clipboard().value());
    synthesizer_ = std::move(platform.create_synthesizer().value());
  }
  ~Harness() {
    set_streams(nullptr, nullptr);
    set_log_clock(nullptr);
  }

  MaybeError paste(const std::string& base64) {
    return paste_image(base64, WriteOptions{}, *clipboard_, *synthesizer_, platform.clock());
  }

  // The diagnostic lines without their timestamps.
  std::vector<std::string> log() {
    std::istringstream in(err_.contents());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      const auto tag = line.find("] [inkpress] ");
      lines.push_back(tag == std::string::npos ? line : line.substr(tag + 13));
    }
    return lines;
  }

  // Error reports as "type: message".
  std::vector<std::string> reports() {
    std::vector<std::string> found;
    for (const auto& line : log()) {
      if (line.rfind("ERROR [", 0) != 0) continue;
      const auto close = line.find("]: ");
      found.push_back(line.substr(7, close - 7) + ": " + line.substr(close + 3));
    }
    return found;
  }

  testing::FakePlatform platform;

 private:
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<KeyboardSynthesizer> synthesizer_;
  testing_support::MemoryStream err_;
};

TEST(PasteImage, PutsThePictureOnTheClipboardAndTypesTheShortcut) {
  Harness h;
  EXPECT_EQ(h.paste(kGreyPng), std::nullopt);

  const auto image = h.platform.clipboard().image;
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  const std::vector<std::uint8_t> grey_as_rgba = {0,   0,   0,   255, 17,  17,  17,  255,
                                                  128, 128, 128, 255, 200, 200, 200, 255,
                                                  254, 254, 254, 255, 255, 255, 255, 255};
  EXPECT_EQ(image->pixels, grey_as_rgba);

  const std::vector<std::pair<std::uint64_t, std::string>> expected_events = {
      {0, "set_image 3x2"},
      {50, "key_down ShortcutModifier"},  // 30 ms wait + 20 ms event delay
      {85, "key_down v"},                 // 15 + 20
      {105, "key_up v"},                  // 20
      {140, "key_up ShortcutModifier"},   // 15 + 20
  };
  std::vector<std::pair<std::uint64_t, std::string>> events;
  for (const auto& e : h.platform.events()) events.emplace_back(e.at_ms, e.what);
  EXPECT_EQ(events, expected_events);
  EXPECT_EQ(h.platform.virtual_clock().elapsed_ms(), 240u);  // 160 fixed + 4 x 20
  EXPECT_EQ(h.platform.virtual_clock().sleeps(),
            (std::vector<std::uint64_t>{30, 20, 15, 20, 20, 15, 20, 100}));
  EXPECT_TRUE(h.platform.held_keys().empty());

  EXPECT_EQ(h.log(), (std::vector<std::string>{
                         "paste_image: 100 bytes of base64",
                         "paste_image: decoded 73 bytes of image data",
                         "paste_image: 3x2 pixels",
                         "paste_image: clipboard set to image",
                         "paste_image: pressing command key...",
                         "paste_image: pressing V...",
                         "paste_image: releasing command key...",
                         "paste_image: completed successfully",
                     }));
}

struct FailureCase {
  std::string name;
  std::string base64;
  std::function<void(testing::FakePlatform&)> inject;
  std::string returned;
  std::vector<std::string> reports;  // "type: message"
  std::vector<std::string> events;
};

TEST(PasteImage, FailuresAreReportedAndReturnedWithTheirPrefixes) {
  auto none = [](testing::FakePlatform&) {};
  auto failing = [](std::string op, std::string text) {
    return [op, text](testing::FakePlatform& p) { p.inject_failure(op, text); };
  };
  const std::string key_error = "simulating input failed: (failed creating event to press the key)";
  const std::string release_error =
      "simulating input failed: (failed creating event to release the key)";
  const std::vector<FailureCase> cases = {
      {"line break in base64",
       "iVBO\nRw0K",
       none,
       "Base64 decode failed: Invalid symbol 10, offset 4.",
       {"ImageError: paste_image: base64 decode failed: Invalid symbol 10, offset 4."},
       {}},
      {"missing padding",
       "iVBORw0KGg",
       none,
       "Base64 decode failed: Invalid padding",
       {"ImageError: paste_image: base64 decode failed: Invalid padding"},
       {}},
      {"data URL prefix",
       std::string("data:image/png;base64,") + kGreyPng,
       none,
       "Base64 decode failed: Invalid symbol 58, offset 4.",
       {"ImageError: paste_image: base64 decode failed: Invalid symbol 58, offset 4."},
       {}},
      {"not a picture",
       kNotAnImage,
       none,
       "Image decode failed: unrecognised image format (data starts with 25 50 44 46 2D 31 2E "
       "37); supported are PNG, JPEG, GIF, WebP, TIFF, BMP, ICO, DDS, Radiance HDR, OpenEXR, "
       "QOI, Netpbm and farbfeld",
       {"ImageError: paste_image: image decode failed: unrecognised image format (data starts "
        "with 25 50 44 46 2D 31 2E 37); supported are PNG, JPEG, GIF, WebP, TIFF, BMP, ICO, DDS, "
        "Radiance HDR, OpenEXR, QOI, Netpbm and farbfeld"},
       {}},
      {"clipboard refuses",
       kGreyPng,
       failing("set_image", "pasteboard said no"),
       "Clipboard set_image failed: pasteboard said no",
       {"ClipboardError: paste_image: set_image failed: pasteboard said no"},
       {}},
      {"command press fails",
       kGreyPng,
       failing("press", key_error),
       key_error,
       {"KeyPressError: paste_image: command key press failed: " + key_error},
       {"set_image 3x2"}},
      {"V click fails, release follows",
       kGreyPng,
       failing("click", key_error),
       key_error,
       {"KeyPressError: paste_image: V click failed: " + key_error},
       {"set_image 3x2", "key_down ShortcutModifier", "key_up ShortcutModifier"}},
      {"release fails",
       kGreyPng,
       failing("release", release_error),
       release_error,
       {"KeyPressError: paste_image: command key release failed: " + release_error},
       {"set_image 3x2", "key_down ShortcutModifier", "key_down v", "key_up v"}},
      {"click and release fail: the release's text wins",
       kGreyPng,
       [&](testing::FakePlatform& p) {
         p.inject_failure("click", key_error);
         p.inject_failure("release", release_error);
       },
       release_error,
       {"KeyPressError: paste_image: V click failed: " + key_error,
        "KeyPressError: paste_image: command key release failed: " + release_error},
       {"set_image 3x2", "key_down ShortcutModifier"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    c.inject(h.platform);
    EXPECT_EQ(h.paste(c.base64), c.returned);
    EXPECT_EQ(h.reports(), c.reports);
    EXPECT_EQ(h.platform.event_names(), c.events);
    for (const auto& line : h.log()) EXPECT_NE(line, "paste_image: completed successfully");
  }
}

TEST(PasteImage, FailedClickStillReleasesAfterItsWait) {
  Harness h;
  h.platform.inject_failure("click", "no v");
  EXPECT_EQ(h.paste(kGreyPng), "no v");
  const auto events = h.platform.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].at_ms, 50u);
  // The click fails at 65 ms; the release comes 15 ms later plus its event delay.
  EXPECT_EQ(events[2].at_ms, 100u);
  EXPECT_EQ(h.platform.virtual_clock().elapsed_ms(), 100u);  // no 100 ms wait after a failure
  EXPECT_TRUE(h.platform.held_keys().empty());
}

TEST(PasteImage, DecodeFailureLeavesTheClipboardAlone) {
  Harness h;
  h.platform.set_clipboard({std::string("earlier text"), std::nullopt, std::nullopt});
  EXPECT_TRUE(h.paste(kNotAnImage).has_value());
  EXPECT_EQ(h.platform.clipboard().text, "earlier text");
  EXPECT_EQ(h.platform.virtual_clock().elapsed_ms(), 0u);
}

}  // namespace
}  // namespace inkpress
