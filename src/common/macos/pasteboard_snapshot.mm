// Built with ARC: the pasteboard objects held by the C++ classes below are released by the
// compiler.

#import <AppKit/AppKit.h>

#include "common/macos/pasteboard_snapshot.h"

#include "common/macos/ns_string.h"

#include <memory>
#include <string>
#include <vector>

namespace common::macos {
namespace {

namespace cb = common::clipboard;

constexpr std::string_view kTextTypes[] = {kPlainTextType};

// One pasteboard item. The pasteboard answers at once (a promised type is produced by its
// owner while we wait, under the system's own time limit), so nothing here stalls or breaks.
class ItemTransport final : public cb::Transport {
 public:
  ItemTransport(NSPasteboard* pasteboard, NSPasteboardItem* item)
      : pasteboard_(pasteboard), item_(item) {}

  // The pasteboard's change count names one content: another copy counts it up.
  std::optional<std::uint64_t> ownership() override {
    return static_cast<std::uint64_t>(pasteboard_.changeCount);
  }

  cb::Offered offered(const cb::ReadLimits&) override {
    @autoreleasepool {
      cb::Offered offered{cb::Outcome::Done, {}, {}};
      for (NSString* type in item_.types) offered.types.push_back(to_utf8(type));
      return offered;
    }
  }

  cb::Fetched fetch(std::string_view type, const cb::ReadLimits& limits) override {
    @autoreleasepool {
      NSData* data = [item_ dataForType:to_ns_string(type)];
      if (data == nil) return {cb::Outcome::Absent, {}, {}, "not offered", false, 0};
      const std::size_t size = data.length;
      if (size > limits.max_bytes) return {cb::Outcome::TooLarge, {}, {}, {}, true, size};
      return {cb::Outcome::Done,
              std::string(type),
              std::string(static_cast<const char*>(data.bytes), size),
              {},
              false,
              0};
    }
  }

 private:
  NSPasteboard* pasteboard_;
  NSPasteboardItem* item_;
};

}  // namespace

Result<cb::Snapshot> read_pasteboard(NSPasteboard* pasteboard, cb::ReadLog log) {
  std::vector<std::unique_ptr<ItemTransport>> transports;
  std::vector<std::unique_ptr<cb::Reader>> readers;
  std::vector<cb::Reader*> items;
  @autoreleasepool {
    for (NSPasteboardItem* item in pasteboard.pasteboardItems) {
      transports.push_back(std::make_unique<ItemTransport>(pasteboard, item));
      readers.push_back(std::make_unique<cb::Reader>(*transports.back()));
      readers.back()->set_log(log);
      items.push_back(readers.back().get());
    }
    return cb::read_snapshot(items, cb::SnapshotLimits{}, cb::SnapshotRules{kTextTypes, {}});
  }
}

bool write_pasteboard(NSPasteboard* pasteboard, const cb::Snapshot& snapshot) {
  @autoreleasepool {
    // One item per saved item that kept something, in their order.
    NSMutableArray<NSPasteboardItem*>* items = [NSMutableArray array];
    std::vector<NSPasteboardItem*> by_index(snapshot.items(), nil);
    for (const cb::SavedForm& form : snapshot.forms) {
      NSPasteboardItem* item = by_index[form.item];
      if (item == nil) {
        item = by_index[form.item] = [[NSPasteboardItem alloc] init];
        [items addObject:item];
      }
      NSString* type = to_ns_string(form.name);
      const BOOL set =
          form.bytes
              ? [item setData:[NSData dataWithBytes:form.bytes->data() length:form.bytes->size()]
                      forType:type]
              : [item setString:to_ns_string(snapshot.text ? *snapshot.text : "") forType:type];
      if (!set) return false;
    }
    [pasteboard clearContents];
    return [pasteboard writeObjects:items];
  }
}

}  // namespace common::macos
