# Shared build settings: the warning set of our own code and the layer-library helper.

add_library(ks6_warnings INTERFACE)
target_compile_options(ks6_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wold-style-cast -Wnon-virtual-dtor)
if(KS6_WERROR)
  target_compile_options(ks6_warnings INTERFACE -Werror)
endif()

# ks6_layer(<target> [DEPS <targets>...] [SOURCES <files>...])
# A layer is a static library made of every .cpp file in the calling folder (or the given
# sources); it exposes the project root as include root, so code includes "xls/basics/...".
function(ks6_layer target)
  cmake_parse_arguments(L "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT L_SOURCES)
    return()  # a layer not written yet
  endif()
  add_library(${target} STATIC ${L_SOURCES})
  # Installed, the headers sit under include/ks6 with the same paths (cmake/install.cmake).
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                               $<INSTALL_INTERFACE:include/ks6>)
  target_link_libraries(${target} PUBLIC ${L_DEPS} PRIVATE $<BUILD_INTERFACE:ks6_warnings>)
endfunction()
