// macOS backend: the general pasteboard through AppKit, keyboard events through CoreGraphics,
// and the current keyboard layout through the Text Input Sources services.
//
// Built with ARC: Objective-C objects held by the C++ classes below are released by the
// compiler; Core Foundation objects are released by hand.

#import <AppKit/AppKit.h>
#import <ApplicationServices/ApplicationServices.h>
#import <Carbon/Carbon.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "inkpress/platform/macos/event_synthesizer.h"
#include "inkpress/platform/platform.h"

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

  Result<std::string> get_text() override {
    @autoreleasepool {
      for (NSPasteboardItem* item in pasteboard_.pasteboardItems) {
        NSString* text = [item stringForType:NSPasteboardTypeString];
        if (text != nil) return to_utf8(text);
      }
      return fail(kClipboardContentNotAvailable);
    }
  }

  MaybeError set_text(SharedText text) override {
    @autoreleasepool {
      [pasteboard_ clearContents];
      if (![pasteboard_ writeObjects:@[ to_ns_string(*text) ]]) {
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

// --- Keyboard events ----------------------------------------------------------------------------

// Marks our events so that event taps can tell them from the user's own typing.
constexpr std::int64_t kEventUserData = 100;

constexpr CGEventFlags kModifierFlagMask = kCGEventFlagMaskShift | kCGEventFlagMaskControl |
                                           kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;

CGEventFlags to_event_flags(std::uint64_t flags) {
  CGEventFlags result = 0;
  if (flags & mac::kEventFlagShift) result |= kCGEventFlagMaskShift;
  if (flags & mac::kEventFlagControl) result |= kCGEventFlagMaskControl;
  if (flags & mac::kEventFlagOption) result |= kCGEventFlagMaskAlternate;
  if (flags & mac::kEventFlagCommand) result |= kCGEventFlagMaskCommand;
  return result;
}

// Modifier state as UCKeyTranslate expects it: the Carbon modifier bits shifted down by 8.
constexpr UInt32 kShiftModifierState = (shiftKey >> 8) & 0xFF;

std::u16string typed_by_key(const UCKeyboardLayout* layout, UInt16 code, bool shift) {
  UInt32 dead_key_state = 0;
  UniChar typed[4] = {};
  UniCharCount typed_length = 0;
  const OSStatus status = UCKeyTranslate(
      layout, code, kUCKeyActionDown, shift ? kShiftModifierState : 0, LMGetKbdType(),
      kUCKeyTranslateNoDeadKeysMask, &dead_key_state, 4, &typed_length, typed);
  if (status != noErr) return {};
  return std::u16string(typed, typed + typed_length);
}

// The layout data of one of the keyboard layouts. Input methods without layout data of their own
// (some of those for East Asian scripts) type with the ASCII-capable layout, which then stands
// for the current one. The returned source owns the data and must be released by the caller.
TISInputSourceRef copy_layout_source(mac::KeyboardLayout layout, CFDataRef* layout_data) {
  TISInputSourceRef source = layout == mac::KeyboardLayout::Current
                                 ? TISCopyCurrentKeyboardLayoutInputSource()
                                 : TISCopyCurrentASCIICapableKeyboardLayoutInputSource();
  if (source != nullptr) {
    *layout_data =
        static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
    if (*layout_data != nullptr) return source;
    CFRelease(source);
  }
  if (layout == mac::KeyboardLayout::Current) {
    return copy_layout_source(mac::KeyboardLayout::AsciiCapable, layout_data);
  }
  return nullptr;
}

class CGKeyEventPoster final : public mac::KeyEventPoster {
 public:
  explicit CGKeyEventPoster(CGEventSourceRef source) : source_(source) {}
  CGKeyEventPoster(const CGKeyEventPoster&) = delete;
  CGKeyEventPoster& operator=(const CGKeyEventPoster&) = delete;
  ~CGKeyEventPoster() override { CFRelease(source_); }

  // The Text Input Sources services must be asked on the main thread; inkpress presses keys
  // only there.
  std::optional<mac::LayoutKey> key_for_character(char32_t character,
                                                  mac::KeyboardLayout layout) override {
    CFDataRef layout_data = nullptr;
    TISInputSourceRef source = copy_layout_source(layout, &layout_data);
    if (source == nullptr) return std::nullopt;
    const auto* keys = reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(layout_data));
    std::optional<mac::LayoutKey> key;
    if (keys != nullptr) {
      key = mac::find_key_typing(character, [keys](std::uint16_t code, bool shift) {
        return typed_by_key(keys, code, shift);
      });
    }
    CFRelease(source);
    return key;
  }

  bool post(std::uint16_t code, bool key_down, std::uint64_t modifier_flags) override {
    CGEventRef event = CGEventCreateKeyboardEvent(source_, code, key_down);
    if (event == nullptr) return false;
    // Keep the flags the system derives for the key itself (keypad, function) and replace only
    // the modifier part.
    const CGEventFlags system_flags = CGEventGetFlags(event) & ~kModifierFlagMask;
    CGEventSetFlags(event, system_flags | to_event_flags(modifier_flags));
    CGEventSetIntegerValueField(event, kCGEventSourceUserData, kEventUserData);
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
    return true;
  }

 private:
  CGEventSourceRef source_;
};

// --- Platform -----------------------------------------------------------------------------------

class MacPlatform final : public Platform {
 public:
  Result<std::unique_ptr<Clipboard>> open_clipboard() override {
    @autoreleasepool {
      NSPasteboard* pasteboard = [NSPasteboard generalPasteboard];
      if (pasteboard == nil) return fail(kClipboardUnsupported);
      return std::unique_ptr<Clipboard>(std::make_unique<MacClipboard>(pasteboard));
    }
  }

  // Opening the source does not ask for the Accessibility permission; without it the posted
  // events are silently dropped by the system.
  Result<std::unique_ptr<KeyboardSynthesizer>> create_synthesizer() override {
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateCombinedSessionState);
    if (source == nullptr) {
      return fail("simulating input failed: (failed creating the keyboard event source)");
    }
    return std::unique_ptr<KeyboardSynthesizer>(std::make_unique<mac::EventSynthesizer>(
        std::make_unique<CGKeyEventPoster>(source), clock_));
  }

  Clock& clock() override { return clock_; }

 private:
  common::SystemClock clock_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<MacPlatform>();
}

}  // namespace inkpress
