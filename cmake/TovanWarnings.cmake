# SPDX-License-Identifier: MIT
# tovan_warnings(<target>): the warning set every target of the project builds with.
function(tovan_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wformat=2 -Wundef
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wnon-virtual-dtor>
    $<$<BOOL:${TOVAN_WERROR}>:-Werror>)
endfunction()
