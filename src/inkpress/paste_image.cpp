#include <string>

#include "common/image/decode.h"
#include "inkpress/base64.h"
#include "inkpress/paste.h"
#include "inkpress/paste_shortcut.h"
#include "inkpress/protocol.h"

namespace inkpress {
namespace {

// Decodes base64 text into the picture's RGBA pixels, reporting a failure of either step.
Result<RgbaImage> decode_picture(std::string base64_data) {
  log_line("paste_image: " + std::to_string(base64_data.size()) + " bytes of base64");
  auto file = base64_decode(base64_data);
  // Neither is the text once decoded: a picture of megabytes is held in at most three forms
  // at once (text, file bytes and pixels never all together).
  std::string().swap(base64_data);
  if (!file) {
    error_report(kImageError, "paste_image: base64 decode failed: " + file.error());
    return fail("Base64 decode failed: " + file.error());
  }
  log_line("paste_image: decoded " + std::to_string(file->size()) + " bytes of image data");
  auto decoded = image::decode_to_rgba(file.value());
  // The file bytes are not needed past this point; free them before the clipboard takes its
  // own copy of the pixels.
  std::vector<std::uint8_t>().swap(file.value());
  if (!decoded) {
    error_report(kImageError, "paste_image: image decode failed: " + decoded.error());
    return fail("Image decode failed: " + decoded.error());
  }
  log_line("paste_image: " + std::to_string(decoded->width) + "x" +
           std::to_string(decoded->height) + " pixels");
  return std::move(decoded).value();
}

}  // namespace

MaybeError paste_image(std::string base64_data, WriteOptions options, Clipboard& clipboard,
                       KeyboardSynthesizer& synthesizer, Clock& clock) {
  {
    auto picture = decode_picture(std::move(base64_data));
    if (!picture) return picture.error();
    if (auto error = clipboard.set_image(picture.value(), options)) {
      error_report(kClipboardError, "paste_image: set_image failed: " + *error);
      return "Clipboard set_image failed: " + *error;
    }
  }  // the pixels are released before the key sequence
  log_line("paste_image: clipboard set to image");
  return press_paste_shortcut("paste_image", kImagePasteWaits, synthesizer, clock);
}

}  // namespace inkpress
