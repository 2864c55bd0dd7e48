// Check aid: GCC's Objective-C runtime header defines object_getClass() by reaching into `id`,
// which clang's built-in `id` does not allow. The definition is renamed out of the way and the
// function declared as the runtime exports it.
#pragma once
#include <objc/objc.h>
struct gcc_runtime_object_ {
  Class class_pointer;
};
#define object_getClass(parameter) gcc_runtime_object_getClass_(struct gcc_runtime_object_* object)
#include_next <objc/runtime.h>
#undef object_getClass
Class object_getClass(id object);
