// CHECK AID, NOT SHIPPED: the dispatch interfaces the macOS backends use, declared as Apple's
// SDK declares them when dispatch objects are Objective-C objects (ARC), with sys/qos.h's
// classes. Stands for <dispatch/dispatch.h>; see apple_declarations.h. GNUstep's Foundation
// includes it too, from the middle of Foundation.h, so it needs no more than NSObject.
#pragma once

#import <Foundation/NSObject.h>

#include <stdint.h>

#pragma clang assume_nonnull begin

extern "C" {

@protocol OS_dispatch_object <NSObject>
@end
typedef NSObject<OS_dispatch_object>* __attribute__((objc_independent_class)) dispatch_object_t;
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_queue>* __attribute__((objc_independent_class)) dispatch_queue_t;
@protocol OS_dispatch_queue_global <OS_dispatch_queue>
@end
typedef NSObject<OS_dispatch_queue_global>* __attribute__((objc_independent_class))
dispatch_queue_global_t;
@protocol OS_dispatch_semaphore <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_semaphore>* __attribute__((objc_independent_class))
dispatch_semaphore_t;

typedef void (^dispatch_block_t)(void);
typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)

typedef enum : unsigned int {
  QOS_CLASS_USER_INTERACTIVE = 0x21,
  QOS_CLASS_USER_INITIATED = 0x19,
  QOS_CLASS_DEFAULT = 0x15,
  QOS_CLASS_UTILITY = 0x11,
  QOS_CLASS_BACKGROUND = 0x09,
  QOS_CLASS_UNSPECIFIED = 0x00,
} qos_class_t;

dispatch_queue_global_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags);
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
dispatch_semaphore_t dispatch_semaphore_create(intptr_t value);
intptr_t dispatch_semaphore_wait(dispatch_semaphore_t dsema, dispatch_time_t timeout);
intptr_t dispatch_semaphore_signal(dispatch_semaphore_t dsema);

}  // extern "C"

#pragma clang assume_nonnull end
