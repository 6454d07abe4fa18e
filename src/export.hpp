// SPDX-License-Identifier: MIT
// Everything in the library is hidden (-fvisibility=hidden) except the
// eleven public functions, whose definitions carry TOVAN_API.
//
// In the static library (TOVAN_STATIC) they are hidden too, and the merge
// of its objects keeps them global: the program or shared object that links
// the archive binds its own calls to them and exports none of them.  A
// shared object built on it then offers no asprintf for other libraries'
// calls to glibc's to bind to, as the shared library's versions promise.
//
// The attribute sits on each definition, not only on the header's
// declarations: with _FORTIFY_SOURCE, <stdio.h> gives asprintf an inline
// definition of its own, which -fvisibility-inlines-hidden makes hidden
// before our declaration is seen, and a definition without the attribute
// would inherit that.
#ifndef TOVAN_SRC_EXPORT_HPP
#define TOVAN_SRC_EXPORT_HPP

#include <stdarg.h>
#include <stddef.h>

#include "tovan.h"

#ifndef TOVAN_STATIC
#define TOVAN_STATIC 0
#endif
#if TOVAN_STATIC
#define TOVAN_API extern "C" __attribute__((visibility("hidden")))
#else
#define TOVAN_API extern "C" __attribute__((visibility("default")))
#endif

#endif
