# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the -posix compilers: GoogleTest needs
# std::thread and std::mutex). Test programs run through wine64, so CTest runs them as on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
