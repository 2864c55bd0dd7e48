// CHECK AID, NOT SHIPPED: stands for macOS's <xlocale.h>, which libc++ includes on Apple systems,
// on top of glibc for the availability check: the three locale-taking stdio functions glibc lacks,
// declared as macOS declares them, and glibc's ctype macros of the same names (which expect a
// glibc locale pointer) set aside for its functions.
#pragma once
#include <ctype.h>
#include <locale.h>
#include <stddef.h>
#undef isdigit_l
#undef isxdigit_l
#ifdef __cplusplus
extern "C" {
#endif
int asprintf_l(char** __restrict, locale_t __restrict, const char* __restrict, ...);
int snprintf_l(char* __restrict, size_t, locale_t __restrict, const char* __restrict, ...);
int sscanf_l(const char* __restrict, locale_t __restrict, const char* __restrict, ...);
#ifdef __cplusplus
}
#endif
