# What both mingw-w64 toolchain files share. The header-only packages of the build machine
# (nlohmann-json, CLI11, RapidJSON) serve the Windows build too; a folder of links offers their headers and package
# files without the rest of /usr/include, whose C library headers must not shadow mingw's.
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(_ks6_header_only ${CMAKE_BINARY_DIR}/header-only)
foreach(_ks6_package "nlohmann_json;nlohmann" "CLI11;CLI")
  list(GET _ks6_package 0 _ks6_name)
  list(GET _ks6_package 1 _ks6_headers)
  if(EXISTS /usr/share/cmake/${_ks6_name} AND EXISTS /usr/include/${_ks6_headers})
    file(MAKE_DIRECTORY ${_ks6_header_only}/include ${_ks6_header_only}/share/cmake)
    if(NOT EXISTS ${_ks6_header_only}/include/${_ks6_headers})
      file(CREATE_LINK /usr/include/${_ks6_headers} ${_ks6_header_only}/include/${_ks6_headers} SYMBOLIC)
    endif()
    if(NOT EXISTS ${_ks6_header_only}/share/cmake/${_ks6_name})
      file(CREATE_LINK /usr/share/cmake/${_ks6_name} ${_ks6_header_only}/share/cmake/${_ks6_name} SYMBOLIC)
    endif()
    set(${_ks6_name}_DIR ${_ks6_header_only}/share/cmake/${_ks6_name} CACHE PATH "")
  endif()
endforeach()
# RapidJSON's package file names /usr/include; the build looks for its headers by path instead.
if(EXISTS /usr/include/rapidjson/reader.h)
  file(MAKE_DIRECTORY ${_ks6_header_only}/include)
  if(NOT EXISTS ${_ks6_header_only}/include/rapidjson)
    file(CREATE_LINK /usr/include/rapidjson ${_ks6_header_only}/include/rapidjson SYMBOLIC)
  endif()
  set(KS6_RAPIDJSON_INCLUDE_DIR ${_ks6_header_only}/include CACHE PATH "")
endif()

# The C++ and GCC runtimes and winpthread are linked in, so programs and the plug-in import only
# libraries that every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
