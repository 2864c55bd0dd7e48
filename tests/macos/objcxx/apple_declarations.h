// CHECK AID, NOT SHIPPED, NEVER PART OF A BUILD. The Objective-C++ compile check
// (scripts/check-macos.sh) parses the macOS backends against GNUstep's Foundation and AppKit
// headers on Linux. This file (with dispatch/dispatch.h) adds the Apple interfaces those
// backends use that GNUstep lacks, declared as Apple's SDK headers declare them (C++ expansion of
// the CF_/NS_ macros; availability attributes left out, since the check does not target macOS).
// It holds only what the macOS backends (src/*/platform/macos, src/common/macos) use; every
// source sees it, as AppKit brings ApplicationServices on a Mac. Passing the check guards against
// slips (selectors, signatures, bridged casts, ARC rules); it proves nothing about behaviour on a
// Mac.
#pragma once

#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>

#include <stdint.h>

#pragma clang assume_nonnull begin

extern "C" {

// --- MacTypes.h -------------------------------------------------------------------------------

typedef unsigned char UInt8;
typedef unsigned short UInt16;
typedef unsigned int UInt32;
typedef signed int SInt32;
typedef SInt32 OSStatus;
typedef UInt32 OptionBits;
typedef unsigned char Boolean;
typedef UInt16 UniChar;
typedef unsigned long UniCharCount;
enum { noErr = 0 };

// --- CoreFoundation ---------------------------------------------------------------------------

#define CF_BRIDGED_TYPE(T) __attribute__((objc_bridge(T)))
#define CF_ENUM(_type, _name) \
  enum _name : _type _name;   \
  enum _name : _type
#define CF_OPTIONS(_type, _name) \
  _type _name;                   \
  enum : _type

typedef const void* CFTypeRef;
typedef unsigned long CFTypeID;
typedef const struct CF_BRIDGED_TYPE(NSString) __CFString* CFStringRef;
typedef const struct CF_BRIDGED_TYPE(NSData) __CFData* CFDataRef;
typedef const struct CF_BRIDGED_TYPE(NSDictionary) __CFDictionary* CFDictionaryRef;

CFTypeID CFGetTypeID(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFTypeID CFStringGetTypeID(void);
const UInt8* _Nullable CFDataGetBytePtr(CFDataRef theData);
#define CFSTR(cStr) ((CFStringRef)__builtin___CFStringMakeConstantString("" cStr ""))

// --- CoreGraphics: CGEventTypes.h, CGEvent.h, CGEventSource.h ---------------------------------

typedef struct CF_BRIDGED_TYPE(id) __CGEvent* CGEventRef;
typedef struct CF_BRIDGED_TYPE(id) __CGEventSource* CGEventSourceRef;
typedef uint16_t CGKeyCode;

typedef CF_OPTIONS(uint64_t, CGEventFlags){
    kCGEventFlagMaskAlphaShift = 0x00010000, kCGEventFlagMaskShift = 0x00020000,
    kCGEventFlagMaskControl = 0x00040000,    kCGEventFlagMaskAlternate = 0x00080000,
    kCGEventFlagMaskCommand = 0x00100000,
};

typedef CF_ENUM(uint32_t, CGEventTapLocation){
    kCGHIDEventTap = 0,
    kCGSessionEventTap,
    kCGAnnotatedSessionEventTap,
};

typedef CF_ENUM(int32_t, CGEventSourceStateID){
    kCGEventSourceStatePrivate = -1,
    kCGEventSourceStateCombinedSessionState = 0,
    kCGEventSourceStateHIDSystemState = 1,
};

typedef CF_ENUM(uint32_t, CGEventField){
    kCGEventSourceUserData = 42,
};

CGEventSourceRef _Nullable CGEventSourceCreate(CGEventSourceStateID stateID);
CGEventRef _Nullable CGEventCreateKeyboardEvent(CGEventSourceRef _Nullable source,
                                                CGKeyCode virtualKey, bool keyDown);
CGEventFlags CGEventGetFlags(CGEventRef _Nullable event);
void CGEventSetFlags(CGEventRef _Nullable event, CGEventFlags flags);
void CGEventSetIntegerValueField(CGEventRef _Nullable event, CGEventField field, int64_t value);
void CGEventPost(CGEventTapLocation tap, CGEventRef _Nullable event);

// --- ApplicationServices accessibility: AXError.h, AXUIElement.h ------------------------------

typedef CF_ENUM(int32_t, AXError){
    kAXErrorSuccess = 0,
    kAXErrorFailure = -25200,
};

typedef const struct CF_BRIDGED_TYPE(id) __AXUIElement* AXUIElementRef;

extern Boolean AXIsProcessTrusted(void);
extern Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef _Nullable options);
extern CFStringRef kAXTrustedCheckOptionPrompt;
extern CFTypeID AXUIElementGetTypeID(void);
extern AXUIElementRef AXUIElementCreateSystemWide(void);
extern AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                             CFTypeRef _Nullable* _Nonnull value);

// --- Carbon: HIToolbox Events.h, TextInputSources.h; CarbonCore UnicodeUtilities.h ------------

#pragma clang assume_nonnull end
// (These Carbon headers carry no nullability annotations.)

enum { shiftKeyBit = 9 };
enum { shiftKey = 1 << shiftKeyBit };
extern UInt8 LMGetKbdType(void);

typedef struct CF_BRIDGED_TYPE(id) __TISInputSource* TISInputSourceRef;
extern const CFStringRef kTISPropertyUnicodeKeyLayoutData;
extern TISInputSourceRef TISCopyCurrentKeyboardLayoutInputSource(void);
extern TISInputSourceRef TISCopyCurrentASCIICapableKeyboardLayoutInputSource(void);
extern void* TISGetInputSourceProperty(TISInputSourceRef inputSource, CFStringRef propertyKey);

typedef struct UCKeyboardLayout UCKeyboardLayout;
enum { kUCKeyActionDown = 0 };
enum { kUCKeyTranslateNoDeadKeysBit = 0 };
enum { kUCKeyTranslateNoDeadKeysMask = 1L << kUCKeyTranslateNoDeadKeysBit };
extern OSStatus UCKeyTranslate(const UCKeyboardLayout* keyLayoutPtr, UInt16 virtualKeyCode,
                               UInt16 keyAction, UInt32 modifierKeyState, UInt32 keyboardType,
                               OptionBits keyTranslateOptions, UInt32* deadKeyState,
                               UniCharCount maxStringLength, UniCharCount* actualStringLength,
                               UniChar unicodeString[]);

#pragma clang assume_nonnull begin

}  // extern "C"

// --- AppKit: what GNUstep's AppKit lacks ------------------------------------------------------

typedef NSString* NSPasteboardType;
typedef NSString* NSPasteboardReadingOptionKey;
APPKIT_EXPORT NSPasteboardType const NSPasteboardTypeFileURL;
APPKIT_EXPORT NSPasteboardReadingOptionKey const NSPasteboardURLReadingFileURLsOnlyKey;

@interface NSPasteboard (AppleSdkSubset)
- (NSInteger)clearContents;
- (BOOL)writeObjects:(NSArray<id<NSPasteboardWriting>>*)objects;
- (nullable NSArray*)readObjectsForClasses:(NSArray<Class>*)classArray
                                   options:(nullable NSDictionary<NSPasteboardReadingOptionKey, id>*)
                                               options;
@property(nullable, readonly, copy) NSArray<NSPasteboardItem*>* pasteboardItems;
@end

@interface NSString (AppleSdkSubset) <NSPasteboardWriting, NSPasteboardReading>
@end
@interface NSImage (AppleSdkSubset) <NSPasteboardWriting, NSPasteboardReading>
@end

typedef NS_OPTIONS(NSUInteger, NSEventModifierFlags){
    NSEventModifierFlagShift = 1 << 17,
    NSEventModifierFlagControl = 1 << 18,
    NSEventModifierFlagOption = 1 << 19,
    NSEventModifierFlagCommand = 1 << 20,
};

// GNUstep's NSBitmapFormat names this bit NSAlphaNonpremultipliedBitmapFormat (the same 1 << 1).
static const NSBitmapFormat NSBitmapFormatAlphaNonpremultiplied =
    NSAlphaNonpremultipliedBitmapFormat;

#pragma clang assume_nonnull end
