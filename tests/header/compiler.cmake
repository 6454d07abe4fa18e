# SPDX-License-Identifier: MIT
# compiler_for(<name> <path-var> <lang-var>): where the compiler <name> is,
# and which language (c or c++) it compiles; fails the check if it is not
# installed.
function(compiler_for name path_var lang_var)
  find_program(found NAMES ${name} NO_CACHE)
  if(NOT found)
    message(FATAL_ERROR "${name} not found")
  endif()
  set(lang c)
  if(name MATCHES "\\+\\+$")
    set(lang c++)
  endif()
  set(${path_var} "${found}" PARENT_SCOPE)
  set(${lang_var} ${lang} PARENT_SCOPE)
endfunction()
