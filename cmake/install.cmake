# The .xls library as a CMake package. `cmake --install <build> --prefix <dir>` installs the headers of
# platform/ and xls/ under include/ks6 (with the paths the code includes them by), the static layer
# libraries under lib/ks6 and a package configuration, so that another project writes
#   find_package(KS6 REQUIRED)
#   target_link_libraries(app PRIVATE KS6::xls)
# KS6::xls is the whole library: it links every layer from the record layer down to the platform.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ks6_xls_layers ks6_platform xls_basics xls_storage xls_formats xls_model xls_links xls_formula xls_drawing
    xls_biff)
foreach(layer ${ks6_xls_layers})
  if(NOT TARGET ${layer})
    return()  # a layer not written yet: no package
  endif()
endforeach()

add_library(ks6_xls INTERFACE)
target_link_libraries(ks6_xls INTERFACE ${ks6_xls_layers})
# The umbrella header: include/ks6/xls.hpp in the source tree, include/ks6/xls.hpp when installed.
target_include_directories(ks6_xls INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                             $<INSTALL_INTERFACE:include>)
set_target_properties(ks6_xls PROPERTIES EXPORT_NAME xls)
add_library(KS6::xls ALIAS ks6_xls)

set(ks6_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KS6)
install(TARGETS ${ks6_xls_layers} ks6_xls EXPORT KS6Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/ks6)
# The backends' own headers (platform/posix, platform/win32) are no part of the interface.
install(DIRECTORY platform xls DESTINATION include/ks6 FILES_MATCHING PATTERN "*.hpp"
        PATTERN posix EXCLUDE PATTERN win32 EXCLUDE)
install(EXPORT KS6Targets NAMESPACE KS6:: DESTINATION ${ks6_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KS6Config.cmake.in
  ${CMAKE_BINARY_DIR}/package/KS6Config.cmake INSTALL_DESTINATION ${ks6_package_dir})
install(FILES ${PROJECT_SOURCE_DIR}/include/ks6/xls.hpp DESTINATION include/ks6)
# find_package(KS6 1.0) takes any 1.x at or above the version asked for.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/KS6ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/KS6Config.cmake ${CMAKE_BINARY_DIR}/package/KS6ConfigVersion.cmake
        DESTINATION ${ks6_package_dir})
# The library on the command line goes with it.
if(TARGET xlstool)
  install(TARGETS xlstool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
