# Libraries, headers and packages come from the target's own root and from
# what scripts/setup.sh puts in build-cross-deps/<target>; programs from the host.
macro(cross_search_paths target_root target)
  get_filename_component(TAVIMOR_CROSS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../../build-cross-deps/${target} ABSOLUTE)
  set(CMAKE_FIND_ROOT_PATH ${target_root} ${TAVIMOR_CROSS_DEPS})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endmacro()
