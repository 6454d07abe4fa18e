// SPDX-License-Identifier: MIT
// Everything in the library is hidden (-fvisibility=hidden) except the
// eleven public functions, whose definitions carry TOVAN_API.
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

#define TOVAN_API extern "C" __attribute__((visibility("default")))

#endif
