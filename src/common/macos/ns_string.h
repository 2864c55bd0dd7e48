#pragma once
// UTF-8 to NSString and back, for both programs' macOS backends (Objective-C++ only).

#import <Foundation/Foundation.h>

#include <string>
#include <string_view>

namespace common::macos {

// The text is UTF-8 by contract; anything else gives an empty string rather than nil.
inline NSString* to_ns_string(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data()
                                              length:text.size()
                                            encoding:NSUTF8StringEncoding];
  return string != nil ? string : @"";
}

// Lossy so that a string holding an unpaired UTF-16 surrogate still comes out as UTF-8.
inline std::string to_utf8(NSString* string) {
  NSData* data = [string dataUsingEncoding:NSUTF8StringEncoding allowLossyConversion:YES];
  if (data == nil) return {};
  return std::string(static_cast<const char*>(data.bytes), data.length);
}

}  // namespace common::macos
