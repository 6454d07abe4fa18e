// SPDX-License-Identifier: MIT
// glibc's <sys/platform/x86.h> (CPU_FEATURE_ACTIVE), made includable from
// C++ with either compiler.
#ifndef TOVAN_SRC_X86_FEATURES_HPP
#define TOVAN_SRC_X86_FEATURES_HPP

// The header is C: its inline functions return _Bool, which clang does not
// take in C++ (gcc does).
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif

#endif
