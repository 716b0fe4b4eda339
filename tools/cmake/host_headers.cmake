# CLI11 and nlohmann-json in a cross build: both are header-only, so the build
# machine's copies serve any target. Only their own folders are exposed,
# through links in the build tree: the build machine's include directory
# holds its C library's headers, which must not reach the target's compiler.
if(NOT CMAKE_CROSSCOMPILING OR (CLI11_FOUND AND nlohmann_json_FOUND))
  return()
endif()

set(host_headers ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
foreach(package IN ITEMS CLI11 nlohmann_json)
  if(package STREQUAL "CLI11")
    set(header CLI/CLI.hpp)
  else()
    set(header nlohmann/json.hpp)
  endif()
  # Searched outside the target's root, where the toolchain file confines find_path.
  find_path(ZIVIROZO_HOST_${package}_INCLUDE ${header} PATHS /usr/include /usr/local/include
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZIVIROZO_HOST_${package}_INCLUDE)
    continue()
  endif()
  cmake_path(GET header PARENT_PATH folder)
  file(MAKE_DIRECTORY ${host_headers})
  if(NOT EXISTS ${host_headers}/${folder})
    file(CREATE_LINK ${ZIVIROZO_HOST_${package}_INCLUDE}/${folder} ${host_headers}/${folder}
         SYMBOLIC COPY_ON_ERROR)
  endif()
  add_library(${package}::${package} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${package}::${package} INTERFACE ${host_headers})
  set(${package}_FOUND TRUE)
endforeach()
