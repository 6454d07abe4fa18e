/* SPDX-License-Identifier: MIT */
/* A shared library built on libtovan.a: its own call reaches tovan's
 * asprintf, which it must not offer to anything else in the process. */
#include <tovan.h>

#include "reached.h"

const char *embedder_asprintf_reached(void);
const char *embedder_asprintf_reached(void) { return asprintf_reached(); }
