# SPDX-License-Identifier: MIT
# tovan_warnings(<target> [EMBEDDED]): the warning set every target of the
# project builds with.  EMBEDDED marks the code that an embedding project
# compiles too, with its own flags (the library's sources and their
# headers): it also stays clean under the conversion warnings that such a
# project may well turn on.
function(tovan_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EMBEDDED" "" "")
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wformat=2 -Wundef
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor>
    $<$<BOOL:${arg_EMBEDDED}>:-Wconversion -Wsign-conversion>
    $<$<BOOL:${TOVAN_WERROR}>:-Werror>)
endfunction()
