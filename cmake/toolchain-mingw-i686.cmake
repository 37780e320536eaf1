# Cross-compiling the 32-bit Windows plug-in with Debian's mingw-w64 (the -posix compilers: GoogleTest
# needs std::thread and std::mutex). No emulator: wine64 "runs" a 32-bit program by printing nothing and
# exiting 0, so a test run through it would pass without having run. This build is checked by reading its
# export and import tables, not by running it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# GCC 12 warns falsely of overlapping copies inside std::string concatenation when size_t is 32 bits
# (GCC bug 105329), and the project's -Werror would make that fatal.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
