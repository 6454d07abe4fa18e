/* SPDX-License-Identifier: MIT */
/* A program linked with tovan and another library: prints which asprintf
 * its own call reaches, then which the other library's does. */
#include <tovan.h>

#include "reached.h"

const char *other_asprintf_reached(void);

int main(void) {
    printf("%s %s\n", asprintf_reached(), other_asprintf_reached());
    return 0;
}
