# SPDX-License-Identifier: MIT
# Compares the built library's ABI with the checked-in baseline.  Any change
# fails, harmless-looking ones and added functions included; to change the
# ABI on purpose, regenerate the baseline (target abi-baseline) in the same
# change.
# Usage: cmake -DLIBRARY=... -DBASELINE=... -DHEADERS=... -P check_abi.cmake
find_program(ABIDIFF abidiff)
if(NOT ABIDIFF)
  message(FATAL_ERROR "abidiff not found: run scripts/deps.sh")
endif()
execute_process(
  COMMAND ${ABIDIFF} --harmless --headers-dir2 "${HEADERS}"
          "${BASELINE}" "${LIBRARY}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ABI differs from ${BASELINE} (abidiff exit ${rc}):\n${out}")
endif()
message(STATUS "ABI unchanged")
