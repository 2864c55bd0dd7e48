// macOS backend: the general pasteboard through AppKit, keyboard events through CoreGraphics,
// and the current keyboard layout through the Text Input Sources services.
//
// Built with ARC: Objective-C objects held by the C++ classes below are released by the
// compiler; Core Foundation objects are released by hand.

#import <AppKit/AppKit.h>
#import <ApplicationServices/ApplicationServices.h>
#import <Carbon/Carbon.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "inkpress/platform/platform.h"
#include "inkpress/platform/system_clock.h"

namespace inkpress {
namespace {

// --- Text conversion ----------------------------------------------------------------------------

NSString* to_ns_string(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data()
                                              length:text.size()
                                            encoding:NSUTF8StringEncoding];
  // Requests carry valid UTF-8, so this only guards against a caller's mistake.
  return string != nil ? string : @"";
}

// Lossy so that a string holding an unpaired UTF-16 surrogate still comes out as UTF-8.
std::string to_utf8(NSString* string) {
  NSData* data = [string dataUsingEncoding:NSUTF8StringEncoding allowLossyConversion:YES];
  if (data == nil) return {};
  return std::string(static_cast<const char*>(data.bytes), data.length);
}

// --- Clipboard ----------------------------------------------------------------------------------

constexpr const char* kClipboardUnknownError =
    "Unknown error while interacting with the clipboard: ";
constexpr const char* kClipboardUnsupported =
    "The selected clipboard is not supported with the current system configuration.";
constexpr const char* kClipboardContentNotAvailable =
    "The clipboard contents were not available in the requested format or the clipboard is "
    "empty.";
constexpr const char* kWriteObjectsFailed = "NSPasteboard#writeObjects: returned false";
constexpr const char* kImageWriteFailed =
    "Failed to write the image to the pasteboard (`writeObjects` returned NO).";

std::string clipboard_error(const std::string& detail) {
  return kClipboardUnknownError + detail;
}

NSBitmapImageRep* make_bitmap(const RgbaImage& image) {
  const NSInteger width = image.width;
  const NSInteger height = image.height;
  NSBitmapImageRep* bitmap =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:width
                                              pixelsHigh:height
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:width * 4
                                            bitsPerPixel:32];
  if (bitmap == nil || bitmap.bitmapData == nullptr) return nil;
  std::memcpy(bitmap.bitmapData, image.pixels.data(), image.pixels.size());
  // One point per pixel, whatever resolution the system would otherwise assume.
  bitmap.size = NSMakeSize(static_cast<CGFloat>(width), static_cast<CGFloat>(height));
  return bitmap;
}

class MacClipboard final : public Clipboard {
 public:
  explicit MacClipboard(NSPasteboard* pasteboard) : pasteboard_(pasteboard) {}

  Expected<std::string> get_text() override {
    @autoreleasepool {
      for (NSPasteboardItem* item in pasteboard_.pasteboardItems) {
        NSString* text = [item stringForType:NSPasteboardTypeString];
        if (text != nil) return to_utf8(text);
      }
      return fail(kClipboardContentNotAvailable);
    }
  }

  MaybeError set_text(std::string_view text) override {
    @autoreleasepool {
      [pasteboard_ clearContents];
      if (![pasteboard_ writeObjects:@[ to_ns_string(text) ]]) {
        return clipboard_error(kWriteObjectsFailed);
      }
      return std::nullopt;
    }
  }

  // One item offering the HTML first and the plain alternative second, so that readers that
  // prefer the richer form find it first.
  MaybeError set_html(std::string_view html_document, std::string_view alt_text) override {
    @autoreleasepool {
      [pasteboard_ clearContents];
      NSPasteboardItem* item = [[NSPasteboardItem alloc] init];
      if (![item setString:to_ns_string(html_document) forType:NSPasteboardTypeHTML] ||
          ![item setString:to_ns_string(alt_text) forType:NSPasteboardTypeString] ||
          ![pasteboard_ writeObjects:@[ item ]]) {
        return clipboard_error(kWriteObjectsFailed);
      }
      return std::nullopt;
    }
  }

  MaybeError set_image(const RgbaImage& image) override {
    @autoreleasepool {
      const std::size_t expected_size =
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
      if (image.width == 0 || image.height == 0 || image.pixels.size() != expected_size) {
        return clipboard_error("the image has no pixels or its pixel buffer has the wrong size");
      }
      NSBitmapImageRep* bitmap = make_bitmap(image);
      if (bitmap == nil) {
        return clipboard_error("could not create a bitmap of " + std::to_string(image.width) + "x" +
                               std::to_string(image.height) + " pixels");
      }
      NSImage* picture = [[NSImage alloc] initWithSize:bitmap.size];
      [picture addRepresentation:bitmap];
      [pasteboard_ clearContents];
      if (![pasteboard_ writeObjects:@[ picture ]]) return clipboard_error(kImageWriteFailed);
      return std::nullopt;
    }
  }

 private:
  NSPasteboard* pasteboard_;
};

// --- Keyboard layout ----------------------------------------------------------------------------

struct LayoutKey {
  CGKeyCode code = 0;
  bool needs_shift = false;
};

// Modifier state as UCKeyTranslate expects it: the Carbon modifier bits shifted down by 8.
constexpr UInt32 kNoModifierState = 0;
constexpr UInt32 kShiftModifierState = (shiftKey >> 8) & 0xFF;

std::vector<UniChar> utf16_of(char32_t character) {
  if (character < 0x10000) return {static_cast<UniChar>(character)};
  const char32_t offset = character - 0x10000;
  return {static_cast<UniChar>(0xD800 + (offset >> 10)),
          static_cast<UniChar>(0xDC00 + (offset & 0x3FF))};
}

bool key_types(const UCKeyboardLayout* layout, CGKeyCode code, UInt32 modifier_state,
               const std::vector<UniChar>& wanted) {
  UInt32 dead_key_state = 0;
  UniChar typed[4] = {};
  UniCharCount typed_length = 0;
  const OSStatus status =
      UCKeyTranslate(layout, code, kUCKeyActionDown, modifier_state, LMGetKbdType(),
                     kUCKeyTranslateNoDeadKeysMask, &dead_key_state, 4, &typed_length, typed);
  return status == noErr && typed_length == wanted.size() &&
         std::equal(wanted.begin(), wanted.end(), typed);
}

std::optional<LayoutKey> find_in_layout(const UCKeyboardLayout* layout, char32_t character) {
  const std::vector<UniChar> wanted = utf16_of(character);
  for (UInt32 modifier_state : {kNoModifierState, kShiftModifierState}) {
    for (CGKeyCode code = 0; code < 128; ++code) {
      if (key_types(layout, code, modifier_state, wanted)) {
        return LayoutKey{code, modifier_state == kShiftModifierState};
      }
    }
  }
  return std::nullopt;
}

// The layout data of the current keyboard layout; input methods without layout data of their
// own (some of those for East Asian scripts) fall back to the ASCII-capable layout they type
// with. The returned source owns the data and must be released by the caller.
TISInputSourceRef copy_layout_source(CFDataRef* layout_data) {
  TISInputSourceRef source = TISCopyCurrentKeyboardLayoutInputSource();
  if (source != nullptr) {
    *layout_data =
        static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
    if (*layout_data != nullptr) return source;
    CFRelease(source);
  }
  source = TISCopyCurrentASCIICapableKeyboardLayoutInputSource();
  if (source == nullptr) return nullptr;
  *layout_data =
      static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
  if (*layout_data != nullptr) return source;
  CFRelease(source);
  return nullptr;
}

// The Text Input Sources services must be asked on the main thread; inkpress presses keys
// only there.
std::optional<LayoutKey> key_for_character(char32_t character) {
  CFDataRef layout_data = nullptr;
  TISInputSourceRef source = copy_layout_source(&layout_data);
  if (source == nullptr) return std::nullopt;
  const auto* layout = reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(layout_data));
  std::optional<LayoutKey> key;
  if (layout != nullptr) key = find_in_layout(layout, character);
  CFRelease(source);
  return key;
}

std::string describe_character(char32_t character) {
  char code_point[16];
  std::snprintf(code_point, sizeof code_point, "U+%04X", static_cast<unsigned>(character));
  return code_point;
}

// --- Keyboard synthesizer -----------------------------------------------------------------------

constexpr std::uint64_t kPerEventDelayMs = 20;
// Marks our events so that event taps can tell them from the user's own typing.
constexpr std::int64_t kEventUserData = 100;

// HIToolbox virtual key codes (kVK_*).
CGKeyCode named_key_code(NamedKey key) {
  switch (key) {
    case NamedKey::Return:
      return 0x24;
    case NamedKey::Tab:
      return 0x30;
    case NamedKey::Space:
      return 0x31;
    case NamedKey::Backspace:
      return 0x33;
    case NamedKey::ForwardDelete:
      return 0x75;
    case NamedKey::Escape:
      return 0x35;
    case NamedKey::Home:
      return 0x73;
    case NamedKey::End:
      return 0x77;
    case NamedKey::PageUp:
      return 0x74;
    case NamedKey::PageDown:
      return 0x79;
    case NamedKey::UpArrow:
      return 0x7E;
    case NamedKey::DownArrow:
      return 0x7D;
    case NamedKey::LeftArrow:
      return 0x7B;
    case NamedKey::RightArrow:
      return 0x7C;
    case NamedKey::F1:
      return 0x7A;
    case NamedKey::F2:
      return 0x78;
    case NamedKey::F3:
      return 0x63;
    case NamedKey::F4:
      return 0x76;
    case NamedKey::F5:
      return 0x60;
    case NamedKey::F6:
      return 0x61;
    case NamedKey::F7:
      return 0x62;
    case NamedKey::F8:
      return 0x64;
    case NamedKey::F9:
      return 0x65;
    case NamedKey::F10:
      return 0x6D;
    case NamedKey::F11:
      return 0x67;
    case NamedKey::F12:
      return 0x6F;
    case NamedKey::Shift:
      return 0x38;
    case NamedKey::Control:
      return 0x3B;
    case NamedKey::Option:
      return 0x3A;
    case NamedKey::Command:
      return 0x37;
    case NamedKey::ShortcutModifier:
      return 0x37;
  }
  return 0x37;  // unreachable: every enumerator is handled above
}

constexpr CGEventFlags kModifierFlagMask = kCGEventFlagMaskShift | kCGEventFlagMaskControl |
                                           kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;

CGEventFlags flag_of_key_code(CGKeyCode code) {
  switch (code) {
    case 0x38:
      return kCGEventFlagMaskShift;
    case 0x3B:
      return kCGEventFlagMaskControl;
    case 0x3A:
      return kCGEventFlagMaskAlternate;
    case 0x37:
      return kCGEventFlagMaskCommand;
    default:
      return 0;
  }
}

class MacSynthesizer final : public KeyboardSynthesizer {
 public:
  MacSynthesizer(CGEventSourceRef source, Clock& clock) : source_(source), clock_(clock) {}
  MacSynthesizer(const MacSynthesizer&) = delete;
  MacSynthesizer& operator=(const MacSynthesizer&) = delete;

  ~MacSynthesizer() override {
    // Release every key still down, most recent first, each once.
    while (!held_.empty()) {
      const CGKeyCode code = held_.back();
      held_.erase(std::remove(held_.begin(), held_.end(), code), held_.end());
      post_key(code, false, 0);
    }
    CFRelease(source_);
  }

  // A key whose event could not be made was never pressed, so it is not counted as held.
  MaybeError press(const Key& key) override {
    auto resolved = resolve(key);
    if (!resolved) return resolved.error();
    held_.push_back(resolved->code);
    auto error = post_key(resolved->code, true, extra_flags(*resolved));
    if (error) held_.pop_back();
    return error;
  }

  // A key whose release could not be posted still counts as held, so that destruction tries
  // again.
  MaybeError release(const Key& key) override {
    auto resolved = resolve(key);
    if (!resolved) return resolved.error();
    auto held = std::find(held_.begin(), held_.end(), resolved->code);
    const bool was_held = held != held_.end();
    if (was_held) held_.erase(held);
    auto error = post_key(resolved->code, false, extra_flags(*resolved));
    if (error && was_held) held_.push_back(resolved->code);
    return error;
  }

  MaybeError click(const Key& key) override {
    if (auto error = press(key)) return error;
    return release(key);
  }

 private:
  static Expected<LayoutKey> resolve(const Key& key) {
    if (const auto* named = std::get_if<NamedKey>(&key)) {
      return LayoutKey{named_key_code(*named), false};
    }
    const char32_t character = std::get<CharacterKey>(key).character;
    if (auto found = key_for_character(character)) return *found;
    return fail("simulating input failed: (no key of the current keyboard layout types " +
                describe_character(character) + ")");
  }

  // A character that the layout types only with Shift gets Shift on its own events.
  static CGEventFlags extra_flags(const LayoutKey& key) {
    return key.needs_shift ? kCGEventFlagMaskShift : 0;
  }

  // The modifiers we hold down, so that the application sees keys chorded with them.
  CGEventFlags held_modifier_flags() const {
    CGEventFlags flags = 0;
    for (CGKeyCode code : held_) flags |= flag_of_key_code(code);
    return flags;
  }

  MaybeError post_key(CGKeyCode code, bool key_down, CGEventFlags extra) {
    clock_.sleep_ms(kPerEventDelayMs);
    CGEventRef event = CGEventCreateKeyboardEvent(source_, code, key_down);
    if (event == nullptr) {
      return key_down ? "simulating input failed: (failed creating event to press the key)"
                      : "simulating input failed: (failed creating event to release the key)";
    }
    // Keep the flags the system derives for the key itself (keypad, function) and replace only
    // the modifier part.
    const CGEventFlags system_flags = CGEventGetFlags(event) & ~kModifierFlagMask;
    CGEventSetFlags(event, system_flags | held_modifier_flags() | extra);
    CGEventSetIntegerValueField(event, kCGEventSourceUserData, kEventUserData);
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
    return std::nullopt;
  }

  CGEventSourceRef source_;
  Clock& clock_;
  std::vector<CGKeyCode> held_;
};

// --- Platform -----------------------------------------------------------------------------------

class MacPlatform final : public Platform {
 public:
  Expected<std::unique_ptr<Clipboard>> open_clipboard() override {
    @autoreleasepool {
      NSPasteboard* pasteboard = [NSPasteboard generalPasteboard];
      if (pasteboard == nil) return fail(kClipboardUnsupported);
      return std::unique_ptr<Clipboard>(std::make_unique<MacClipboard>(pasteboard));
    }
  }

  // Opening the source does not ask for the Accessibility permission; without it the posted
  // events are silently dropped by the system.
  Expected<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateCombinedSessionState);
    if (source == nullptr) {
      return fail("simulating input failed: (failed creating the keyboard event source)");
    }
    return std::unique_ptr<KeyboardSynthesizer>(std::make_unique<MacSynthesizer>(source, clock_));
  }

  Clock& clock() override { return clock_; }

 private:
  SystemClock clock_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<MacPlatform>();
}

}  // namespace inkpress
