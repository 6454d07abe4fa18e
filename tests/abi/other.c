/* SPDX-License-Identifier: MIT */
/* Another library in a process that has tovan: built against the C library
 * alone, as any other library is, so its asprintf is the C library's. */
#define _GNU_SOURCE
#include "reached.h"

const char *other_asprintf_reached(void);
const char *other_asprintf_reached(void) { return asprintf_reached(); }
