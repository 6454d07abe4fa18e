/* SPDX-License-Identifier: MIT */
/* The embedding project's own library, declared after tovan. */
int parent_answer(void);
int parent_answer(void) { return 42; }
