// macOS backend: accessibility, workspace, pasteboard, keyboard events, dispatch queues, the
// system log and AppKit's rich-text conversion.
//
// Built with ARC: Objective-C objects (dispatch objects included) held by the C++ classes below
// are released by the compiler; Core Foundation objects are released by hand, on every path.
// Nothing here touches the system before it is first asked, so a command that only needs the
// trust answer opens no pasteboard or event connection.

#import <AppKit/AppKit.h>
#import <ApplicationServices/ApplicationServices.h>
#import <Carbon/Carbon.h>
#include <dispatch/dispatch.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/macos/ns_string.h"
#include "common/macos/pasteboard_snapshot.h"
#include "quillpick/platform/macos/key_events.h"
#include "quillpick/platform/platform.h"

namespace quillpick {
namespace {

// --- Text conversion ----------------------------------------------------------------------------

using common::macos::to_ns_string;
using common::macos::to_utf8;

std::vector<std::uint8_t> to_bytes(NSData* data) {
  const auto* bytes = static_cast<const std::uint8_t*>(data.bytes);
  return std::vector<std::uint8_t>(bytes, bytes + data.length);
}

// --- Accessibility ------------------------------------------------------------------------------

// Owns one Core Foundation reference for the length of a scope.
class ScopedCFRef {
 public:
  explicit ScopedCFRef(CFTypeRef ref = nullptr) : ref_(ref) {}
  ScopedCFRef(const ScopedCFRef&) = delete;
  ScopedCFRef& operator=(const ScopedCFRef&) = delete;
  ~ScopedCFRef() {
    if (ref_ != nullptr) CFRelease(ref_);
  }
  CFTypeRef get() const { return ref_; }
  CFTypeRef* out() { return &ref_; }

 private:
  CFTypeRef ref_;
};

class MacAccessibility final : public Accessibility {
 public:
  bool is_trusted() override { return AXIsProcessTrusted(); }

  bool is_trusted_with_prompt() override {
    @autoreleasepool {
      NSDictionary* options = @{(__bridge NSString*)kAXTrustedCheckOptionPrompt : @YES};
      return AXIsProcessTrustedWithOptions((__bridge CFDictionaryRef)options);
    }
  }

  SelectedTextQuery focused_selected_text() override {
    @autoreleasepool {
      SelectedTextQuery query;
      ScopedCFRef system_wide(AXUIElementCreateSystemWide());
      if (system_wide.get() == nullptr) {
        query.outcome = SelectedTextQuery::Outcome::NoFocusedElement;
        query.error_code = kAXErrorFailure;
        return query;
      }
      ScopedCFRef focused;
      AXError error = AXUIElementCopyAttributeValue(static_cast<AXUIElementRef>(system_wide.get()),
                                                    CFSTR("AXFocusedUIElement"), focused.out());
      // A value of another type than an element is treated like no element at all.
      if (error != kAXErrorSuccess || focused.get() == nullptr ||
          CFGetTypeID(focused.get()) != AXUIElementGetTypeID()) {
        query.outcome = SelectedTextQuery::Outcome::NoFocusedElement;
        query.error_code = error;
        return query;
      }
      ScopedCFRef selected;
      error = AXUIElementCopyAttributeValue(static_cast<AXUIElementRef>(focused.get()),
                                            CFSTR("AXSelectedText"), selected.out());
      if (error != kAXErrorSuccess || selected.get() == nullptr ||
          CFGetTypeID(selected.get()) != CFStringGetTypeID()) {
        query.outcome = SelectedTextQuery::Outcome::NoSelectedText;
        query.error_code = error;
        return query;
      }
      query.outcome = SelectedTextQuery::Outcome::Text;
      query.error_code = kAXErrorSuccess;
      query.text = to_utf8((__bridge NSString*)selected.get());
      return query;
    }
  }
};

// --- Workspace ----------------------------------------------------------------------------------

class MacWorkspace final : public Workspace {
 public:
  std::optional<std::string> frontmost_application_id() override {
    @autoreleasepool {
      NSRunningApplication* application = [NSWorkspace sharedWorkspace].frontmostApplication;
      NSString* identifier = application.bundleIdentifier;
      if (identifier == nil) return std::nullopt;
      return to_utf8(identifier);
    }
  }

  bool is_file_manager(std::string_view application_id) override {
    return application_id == "com.apple.finder";
  }
};

// --- Pasteboard ---------------------------------------------------------------------------------

NSPasteboardType ns_type(PasteboardType type) {
  switch (type) {
    case PasteboardType::String:
      return NSPasteboardTypeString;
    case PasteboardType::Html:
      return NSPasteboardTypeHTML;
    case PasteboardType::Rtf:
      return NSPasteboardTypeRTF;
  }
  return NSPasteboardTypeString;  // unreachable: every enumerator is handled above
}

NSPasteboardType file_url_type() {
  if (@available(macOS 10.13, *)) return NSPasteboardTypeFileURL;
  return @"public.file-url";
}

// Reads may run on a worker thread of the work queue. Each call is one self-contained request
// to the pasteboard and this wrapper keeps no state of its own, so nothing here needs a lock.
class MacPasteboard final : public Pasteboard {
 public:
  MacPasteboard(NSPasteboard* pasteboard, SystemLog& log) : pasteboard_(pasteboard), log_(log) {}

  std::optional<std::vector<std::string>> types() override {
    @autoreleasepool {
      NSArray<NSPasteboardType>* offered = pasteboard_.types;
      if (offered == nil) return std::nullopt;
      std::vector<std::string> names;
      for (NSPasteboardType type in offered) names.push_back(to_utf8(type));
      return names;
    }
  }

  std::optional<std::string> string_for_type(PasteboardType type) override {
    @autoreleasepool {
      NSString* string = [pasteboard_ stringForType:ns_type(type)];
      if (string == nil) return std::nullopt;
      return to_utf8(string);
    }
  }

  std::optional<std::vector<std::uint8_t>> data_for_type(PasteboardType type) override {
    @autoreleasepool {
      NSData* data = [pasteboard_ dataForType:ns_type(type)];
      if (data == nil) return std::nullopt;
      return to_bytes(data);
    }
  }

  std::optional<std::vector<UrlObject>> read_file_url_objects() override {
    @autoreleasepool {
      NSArray* objects = [pasteboard_ readObjectsForClasses:@[ [NSURL class] ]
                                                    options:@{
                                                      NSPasteboardURLReadingFileURLsOnlyKey : @YES
                                                    }];
      if (objects == nil) return std::nullopt;
      std::vector<UrlObject> urls;
      for (id object in objects) {
        if (![object isKindOfClass:[NSURL class]]) {
          urls.push_back(UrlObject{});
          continue;
        }
        NSURL* url = object;
        NSString* path = url.path;
        urls.push_back(UrlObject{true, path != nil ? to_utf8(path) : std::string()});
      }
      return urls;
    }
  }

  std::optional<std::vector<std::optional<std::string>>> item_file_url_strings() override {
    @autoreleasepool {
      NSArray<NSPasteboardItem*>* items = pasteboard_.pasteboardItems;
      if (items == nil) return std::nullopt;
      NSPasteboardType type = file_url_type();
      std::vector<std::optional<std::string>> strings;
      for (NSPasteboardItem* item in items) {
        NSString* string = [item stringForType:type];
        strings.push_back(string != nil ? std::optional<std::string>(to_utf8(string))
                                        : std::nullopt);
      }
      return strings;
    }
  }

  std::optional<PropertyList> file_name_list() override {
    @autoreleasepool {
      id list = [pasteboard_ propertyListForType:@"NSFilenamesPboardType"];
      if (list == nil) return std::nullopt;
      PropertyList property_list;
      if (![list isKindOfClass:[NSArray class]]) return property_list;
      NSArray* elements = list;
      for (id element in elements) {
        if (![element isKindOfClass:[NSString class]]) {
          property_list.strings.clear();
          return property_list;
        }
        NSString* string = element;
        property_list.strings.push_back(to_utf8(string));
      }
      property_list.is_string_list = true;
      return property_list;
    }
  }

  void clear_contents() override {
    @autoreleasepool {
      [pasteboard_ clearContents];
    }
  }

  void set_string(std::string_view text) override {
    @autoreleasepool {
      [pasteboard_ setString:to_ns_string(text) forType:NSPasteboardTypeString];
    }
  }

  std::optional<common::clipboard::Snapshot> save_contents() override {
    auto saved = common::macos::read_pasteboard(pasteboard_, [this](std::string_view line) {
      log_.log("[quillpick] " + std::string(line));
    });
    if (!saved || saved->empty()) return std::nullopt;
    return std::move(saved).value();
  }

  // A refused write is logged: nothing else would tell that the user's content is gone.
  void restore_contents(const common::clipboard::Snapshot& saved) override {
    if (!common::macos::write_pasteboard(pasteboard_, saved)) {
      log_.log("[quillpick] Failed to put the saved content back on the clipboard");
    }
  }

  ParsedUrl parse_url(std::string_view url) override {
    @autoreleasepool {
      ParsedUrl parsed;
      NSURL* value = [NSURL URLWithString:to_ns_string(url)];
      if (value == nil) return parsed;
      parsed.parsed = true;
      parsed.is_file_url = value.isFileURL;
      if (parsed.is_file_url && value.path != nil) parsed.path = to_utf8(value.path);
      return parsed;
    }
  }

 private:
  NSPasteboard* pasteboard_;
  SystemLog& log_;
};

// --- Keyboard -----------------------------------------------------------------------------------

class MacKeyEventSource final : public mac::KeyEventSource {
 public:
  explicit MacKeyEventSource(CGEventSourceRef source) : source_(source) {}
  MacKeyEventSource(const MacKeyEventSource&) = delete;
  MacKeyEventSource& operator=(const MacKeyEventSource&) = delete;
  ~MacKeyEventSource() override { CFRelease(source_); }
  CGEventSourceRef get() const { return source_; }

 private:
  CGEventSourceRef source_;
};

class MacKeyEvent final : public mac::KeyEvent {
 public:
  explicit MacKeyEvent(CGEventRef event) : event_(event) {}
  MacKeyEvent(const MacKeyEvent&) = delete;
  MacKeyEvent& operator=(const MacKeyEvent&) = delete;
  ~MacKeyEvent() override { CFRelease(event_); }
  CGEventRef get() const { return event_; }

 private:
  CGEventRef event_;
};

// The event flag bits have the same numbering as our kFlag* bits; they are mapped one by one
// all the same so that neither side depends on that.
std::uint64_t from_ns_flags(NSEventModifierFlags flags) {
  std::uint64_t result = 0;
  if (flags & NSEventModifierFlagShift) result |= kFlagShift;
  if (flags & NSEventModifierFlagControl) result |= kFlagControl;
  if (flags & NSEventModifierFlagOption) result |= kFlagOption;
  if (flags & NSEventModifierFlagCommand) result |= kFlagCommand;
  return result;
}

CGEventFlags to_event_flags(std::uint64_t flags) {
  CGEventFlags result = 0;
  if (flags & kFlagShift) result |= kCGEventFlagMaskShift;
  if (flags & kFlagControl) result |= kCGEventFlagMaskControl;
  if (flags & kFlagOption) result |= kCGEventFlagMaskAlternate;
  if (flags & kFlagCommand) result |= kCGEventFlagMaskCommand;
  return result;
}

std::vector<UniChar> utf16_of(char32_t character) {
  if (character < 0x10000) return {static_cast<UniChar>(character)};
  const char32_t offset = character - 0x10000;
  return {static_cast<UniChar>(0xD800 + (offset >> 10)),
          static_cast<UniChar>(0xDC00 + (offset & 0x3FF))};
}

bool key_types(const UCKeyboardLayout* layout, UInt16 code, const std::vector<UniChar>& wanted) {
  UInt32 dead_key_state = 0;
  UniChar typed[4] = {};
  UniCharCount typed_length = 0;
  const OSStatus status =
      UCKeyTranslate(layout, code, kUCKeyActionDown, 0, LMGetKbdType(),
                     kUCKeyTranslateNoDeadKeysMask, &dead_key_state, 4, &typed_length, typed);
  return status == noErr && typed_length == wanted.size() &&
         std::equal(wanted.begin(), wanted.end(), typed);
}

// The layout data of the current keyboard layout (ascii_capable false) or of the ASCII-capable
// layout that the system matches Command shortcuts against. Input methods without layout data of
// their own type with the ASCII-capable layout, which then stands for the current one. The caller
// releases the source, which owns the data.
TISInputSourceRef copy_layout_source(bool ascii_capable, CFDataRef* layout_data) {
  TISInputSourceRef source = ascii_capable ? TISCopyCurrentASCIICapableKeyboardLayoutInputSource()
                                           : TISCopyCurrentKeyboardLayoutInputSource();
  if (source != nullptr) {
    *layout_data =
        static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
    if (*layout_data != nullptr) return source;
    CFRelease(source);
  }
  return ascii_capable ? nullptr : copy_layout_source(true, layout_data);
}

// The key that types the character without modifiers in the layout, if any.
std::optional<std::uint16_t> key_in_layout(bool ascii_capable, const std::vector<UniChar>& wanted) {
  CFDataRef layout_data = nullptr;
  TISInputSourceRef source = copy_layout_source(ascii_capable, &layout_data);
  if (source == nullptr) return std::nullopt;
  const auto* layout = reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(layout_data));
  std::optional<std::uint16_t> found;
  for (UInt16 code = 0; layout != nullptr && code < 128 && !found; ++code) {
    if (key_types(layout, code, wanted)) found = code;
  }
  CFRelease(source);
  return found;
}

class MacKeyEvents final : public mac::KeyEvents {
 public:
  std::uint64_t modifier_flags() override {
    @autoreleasepool {
      return from_ns_flags([NSEvent modifierFlags]);
    }
  }

  // Only keys that type the character without any modifier count: the caller posts the code
  // with flags of its own choosing. The keystroke is a Command shortcut, which applications match
  // against the ASCII-capable layout, so a current layout without the character (Cyrillic,
  // Greek, Hebrew...) is followed by that one. Asked on the main thread only, as the Text Input
  // Sources services require.
  std::optional<std::uint16_t> key_code_for_character(char32_t character) override {
    const std::vector<UniChar> wanted = utf16_of(character);
    if (auto found = key_in_layout(false, wanted)) return found;
    return key_in_layout(true, wanted);
  }

  std::unique_ptr<mac::KeyEventSource> create_event_source() override {
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
    if (source == nullptr) return nullptr;
    return std::make_unique<MacKeyEventSource>(source);
  }

  std::unique_ptr<mac::KeyEvent> create_key_event(mac::KeyEventSource* source,
                                                  std::uint16_t key_code, bool key_down) override {
    // A missing source is passed on as a null source, which the system accepts.
    auto* mac_source = dynamic_cast<MacKeyEventSource*>(source);
    CGEventRef event = CGEventCreateKeyboardEvent(
        mac_source != nullptr ? mac_source->get() : nullptr, key_code, key_down);
    if (event == nullptr) return nullptr;
    return std::make_unique<MacKeyEvent>(event);
  }

  void set_flags(mac::KeyEvent& event, std::uint64_t flags) override {
    CGEventSetFlags(static_cast<MacKeyEvent&>(event).get(), to_event_flags(flags));
  }

  void post(mac::KeyEvent& event) override {
    CGEventPost(kCGHIDEventTap, static_cast<MacKeyEvent&>(event).get());
  }
};

// --- Time, threads, logging, rich text ----------------------------------------------------------

class MacClock final : public Clock {
 public:
  void sleep(std::chrono::microseconds span) override {
    if (span.count() > 0) [NSThread sleepForTimeInterval:static_cast<double>(span.count()) / 1e6];
  }
  std::chrono::system_clock::time_point now() override {
    @autoreleasepool {
      const std::chrono::duration<double> since_epoch([NSDate date].timeIntervalSince1970);
      return std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
    }
  }
};

class DispatchSemaphore final : public Semaphore {
 public:
  DispatchSemaphore() : semaphore_(dispatch_semaphore_create(0)) {}

  void signal() override { dispatch_semaphore_signal(semaphore_); }

  bool wait_ms(std::int64_t timeout_ms) override {
    // Clamped so that the nanosecond count cannot overflow.
    constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max() / 1'000'000;
    const std::int64_t ms = std::clamp<std::int64_t>(timeout_ms, 0, kMaxMs);
    const dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, ms * 1'000'000);
    return dispatch_semaphore_wait(semaphore_, deadline) == 0;
  }

 private:
  dispatch_semaphore_t semaphore_;
};

class DispatchWorkQueue final : public WorkQueue {
 public:
  std::shared_ptr<Semaphore> make_semaphore() override {
    return std::make_shared<DispatchSemaphore>();
  }

  // The block owns its copy of the work, which in turn owns whatever the caller shared with it,
  // so an item that outlives its waiting caller stays valid.
  void dispatch_async(std::function<void()> work) override {
    auto shared_work = std::make_shared<std::function<void()>>(std::move(work));
    ::dispatch_async(dispatch_get_global_queue(QOS_CLASS_USER_INITIATED, 0), ^{
      @autoreleasepool {
        (*shared_work)();
      }
    });
  }
};

class MacSystemLog final : public SystemLog {
 public:
  // The line is an argument, never the format, so a percent sign in it is printed as it comes.
  void log(std::string_view line) override {
    @autoreleasepool {
      NSLog(@"%@", to_ns_string(line));
    }
  }
};

class MacRichText final : public RichText {
 public:
  std::optional<std::string> rtf_to_html(const std::vector<std::uint8_t>& rtf) override {
    @autoreleasepool {
      NSData* rtf_data = [NSData dataWithBytes:rtf.data() length:rtf.size()];
      NSAttributedString* text = [[NSAttributedString alloc] initWithRTF:rtf_data
                                                      documentAttributes:nil];
      if (text == nil) return std::nullopt;
      NSError* error = nil;
      NSData* html = [text dataFromRange:NSMakeRange(0, text.length)
                      documentAttributes:@{NSDocumentTypeDocumentAttribute : NSHTMLTextDocumentType}
                                   error:&error];
      if (html == nil) return std::nullopt;
      // The export is handed on byte for byte, but only when it is UTF-8 as promised.
      NSString* decoded = [[NSString alloc] initWithData:html encoding:NSUTF8StringEncoding];
      if (decoded == nil) return std::nullopt;
      return std::string(static_cast<const char*>(html.bytes), html.length);
    }
  }
};

// --- Platform -----------------------------------------------------------------------------------

class MacPlatform final : public Platform {
 public:
  Accessibility& accessibility() override { return accessibility_; }
  Workspace& workspace() override { return workspace_; }

  std::shared_ptr<Pasteboard> general_pasteboard() override {
    @autoreleasepool {
      return std::make_shared<MacPasteboard>([NSPasteboard generalPasteboard], system_log_);
    }
  }

  Keyboard& keyboard() override { return keyboard_; }
  Clock& clock() override { return clock_; }
  WorkQueue& queue() override { return queue_; }
  SystemLog& system_log() override { return system_log_; }
  RichText& rich_text() override { return rich_text_; }

 private:
  // None of these opens a connection when constructed.
  MacAccessibility accessibility_;
  MacWorkspace workspace_;
  MacKeyEvents key_events_;
  mac::EventKeyboard keyboard_{key_events_};
  MacClock clock_;
  DispatchWorkQueue queue_;
  MacSystemLog system_log_;
  MacRichText rich_text_;
};

}  // namespace

std::unique_ptr<Platform> make_platform() {
  return std::make_unique<MacPlatform>();
}

}  // namespace quillpick
