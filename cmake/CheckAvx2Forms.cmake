# cmake -DOBJDUMP=tool -DLIBRARY=file -DFORMS=a;b;... -P CheckAvx2Forms.cmake
# Fails unless each named function of LIBRARY holds an instruction on a
# 256-bit register: an AVX2 form that lost its target, or whose loop stopped
# vectorising, still gives the same results, only slower, and no other test
# would notice.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -d -C --no-show-raw-insn ${LIBRARY}
                OUTPUT_FILE ${LIBRARY}.disassembly RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${LIBRARY}")
endif()
# Only the lines that open a function or name a 256-bit register.
file(STRINGS ${LIBRARY}.disassembly lines REGEX "^[0-9a-f]+ <|%ymm")
file(REMOVE ${LIBRARY}.disassembly)
set(function "")
set(wide "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
    set(function "${CMAKE_MATCH_1}")
  elseif(NOT function STREQUAL "")
    foreach(form IN LISTS FORMS)
      if(function MATCHES "::${form}\\(")
        list(APPEND wide ${form})
      endif()
    endforeach()
    set(function "")  # one such line is enough
  endif()
endforeach()
set(narrow "")
foreach(form IN LISTS FORMS)
  if(NOT form IN_LIST wide)
    list(APPEND narrow ${form})
  endif()
endforeach()
if(narrow)
  message(FATAL_ERROR "no 256-bit register in ${narrow} (${LIBRARY})")
endif()
message(STATUS "256-bit registers in each of ${FORMS}")
