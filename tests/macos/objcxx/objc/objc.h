// Check aid: GCC's Objective-C runtime header defines YES, NO, nil and Nil as casts, which rule
// out literals such as @YES and passing nil for an out-parameter under ARC. They are redefined as
// Apple's <objc/objc.h> defines them for clang.
#pragma once
#include_next <objc/objc.h>
#undef YES
#undef NO
#undef nil
#undef Nil
#define YES __objc_yes
#define NO __objc_no
#define nil nullptr
#define Nil nullptr
