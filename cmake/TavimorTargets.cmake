# Shared compile settings and helpers for every layer of the project.

# A compiler may fuse a multiply and an add where the target has the
# instruction (arm64 always), which rounds once instead of twice: the node's
# colours would then differ from the engine's, bit for bit.
add_compile_options(-ffp-contract=off)

add_library(tavimor_warnings INTERFACE)
target_compile_options(tavimor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wdouble-promotion -Wimplicit-fallthrough)
if(TAVIMOR_WERROR)
  target_compile_options(tavimor_warnings INTERFACE -Werror)
endif()

add_library(tavimor_sanitizers INTERFACE)
if(TAVIMOR_SANITIZE)
  target_compile_options(tavimor_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tavimor_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(TAVIMOR_FUZZ)
  # Coverage for libFuzzer in every library a fuzzer reaches. Tracing every
  # comparison, which helps to guess words, is kept for the argument parser:
  # in the simulation it is most of the run time and finds nothing more.
  target_compile_options(tavimor_sanitizers INTERFACE -fsanitize=fuzzer-no-link
    $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,tavimor_sim_runner>>:-fno-sanitize-coverage=trace-cmp>)
endif()

# tavimor_layer(NAME name SOURCES ... DEPS ...) declares one layer library with
# its public headers under include/ and its unit tests under tests/.
function(tavimor_layer)
  cmake_parse_arguments(L "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(L_SOURCES)
    add_library(${L_NAME} STATIC ${L_SOURCES})
    target_include_directories(${L_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} tavimor_sanitizers PRIVATE tavimor_warnings)
  else()
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS} tavimor_sanitizers)
  endif()
  add_library(tavimor::${L_NAME} ALIAS ${L_NAME})
endfunction()

# tavimor_tests(NAME name SOURCES ... DEPS ...) builds one GoogleTest binary and
# registers each of its cases with CTest.
function(tavimor_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT TAVIMOR_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest_main tavimor_warnings tavimor_sanitizers)
  # A hang fails its own test by name instead of stalling the run.
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# tavimor_avx2_check(LIBRARY target FORMS name ... [AVX512_FORMS name ...])
# registers a test that the named AVX2 forms in the library run on 256-bit
# registers and the AVX-512 ones on 512-bit registers
# (cmake/CheckAvx2Forms.cmake). Only x86-64 builds have the forms, and only
# Release builds vectorise them: at -O2 (RelWithDebInfo, the sanitizer
# builds) gcc leaves these loops scalar in every form.
function(tavimor_avx2_check)
  cmake_parse_arguments(C "" "LIBRARY" "FORMS;AVX512_FORMS" ${ARGN})
  if(NOT TAVIMOR_BUILD_TESTS OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
     OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  add_test(NAME ${C_LIBRARY}_avx2_forms
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=$<TARGET_FILE:${C_LIBRARY}>
            "-DFORMS=${C_FORMS}" "-DAVX512_FORMS=${C_AVX512_FORMS}"
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckAvx2Forms.cmake)
endfunction()

function(tavimor_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT TAVIMOR_BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main tavimor_warnings tavimor_sanitizers)
endfunction()

# tavimor_fuzzer(NAME name SOURCES ... DEPS ...) builds one libFuzzer binary
# seeded from fuzz/corpus/<name>/ and registers a bounded run of it with CTest
# (cmake/RunFuzzer.cmake); what it finds never goes into the seeds.
function(tavimor_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPS} tavimor_fuzz_input tavimor_warnings tavimor_sanitizers)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${F_NAME}
    COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${F_NAME}>
            -DSEEDS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/ctest-corpus/${F_NAME} -DSECONDS=${TAVIMOR_FUZZ_SECONDS}
            -DARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}- -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT ${TAVIMOR_FUZZ_TIMEOUT})
endfunction()

# tavimor_command_of(TARGET var) sets var to a path that starts the built
# program TARGET from a shell or exec: the program itself, or for a cross
# build a launcher that execs it under the emulator (so signals reach it).
function(tavimor_command_of target var)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" words)
  set(launcher ${CMAKE_CURRENT_BINARY_DIR}/${target}-emulated)
  file(GENERATE OUTPUT ${launcher}
    CONTENT "#!/bin/sh\nexec \"${words}\" \"$<TARGET_FILE:${target}>\" \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${var} ${launcher} PARENT_SCOPE)
endfunction()
