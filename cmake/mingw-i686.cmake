# Cross build for 32-bit Windows with Debian's mingw-w64.
#
# The emulated host and the test programs use the -posix compilers: GoogleTest
# needs std::mutex, which the win32-threads variant lacks. The module itself is
# compiled and linked by the plain compilers (cmake/PluginModule.cmake), so
# that nothing of winpthread can reach its import table.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_DLLTOOL i686-w64-mingw32-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# cmake/HostTests.cmake names the Wine wrapper that runs the Windows programs.
