# Windows x86-64 with Debian's mingw-w64 (the posix threading flavour, whose
# standard library has std::thread's support pieces), every runtime linked in
# so the binaries need only the system's DLLs, run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
cross_search_paths(/usr/x86_64-w64-mingw32 windows-x86_64)
