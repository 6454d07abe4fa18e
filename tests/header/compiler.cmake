# SPDX-License-Identifier: MIT
# compiler_for(<name> <path-var> <lang-var>): the command line of the
# compiler <name> (gcc, g++, clang or clang++), and which language (c or
# c++) it compiles; fails the check if it is not installed.  With TRIPLE
# set (a GNU triple), the compiler builds for that target instead: Debian's
# <triple>-gcc, or clang --target=<triple>.
function(compiler_for name path_var lang_var)
  set(program ${name})
  set(flags "")
  if(TRIPLE AND name MATCHES "^g")
    set(program ${TRIPLE}-${name})
  elseif(TRIPLE)
    set(flags --target=${TRIPLE})
  endif()
  find_program(found NAMES ${program} NO_CACHE)
  if(NOT found)
    message(FATAL_ERROR "${program} not found")
  endif()
  set(lang c)
  if(name MATCHES "\\+\\+$")
    set(lang c++)
  endif()
  set(${path_var} "${found}" ${flags} PARENT_SCOPE)
  set(${lang_var} ${lang} PARENT_SCOPE)
endfunction()
