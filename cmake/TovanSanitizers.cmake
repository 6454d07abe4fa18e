# SPDX-License-Identifier: MIT
# TOVAN_SANITIZE applies to every target below the top-level directory.  Any
# report aborts the process, so a sanitizer finding fails the test that hit it.
if(TOVAN_SANITIZE)
  list(JOIN TOVAN_SANITIZE "," _tovan_sanitizers)
  add_compile_options(-fsanitize=${_tovan_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_tovan_sanitizers})
  unset(_tovan_sanitizers)
endif()
