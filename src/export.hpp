// Everything in the library is hidden (-fvisibility=hidden) except the public
// header's declarations, which this header marks for export.
#ifndef TOVAN_SRC_EXPORT_HPP
#define TOVAN_SRC_EXPORT_HPP

#include <stdarg.h>
#include <stddef.h>

#pragma GCC visibility push(default)
#include "tovan.h"
#pragma GCC visibility pop

#endif
