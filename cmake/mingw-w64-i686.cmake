# Cross-build for the module's real target, 32-bit Windows, with Debian's
# mingw-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# The win32-threads flavour of the compiler: its runtime (thread-local
# state, guards of local statics) speaks to Windows directly, where the
# POSIX flavour brings winpthreads and with it functions that Windows 2000
# lacks.  It has no std::thread or std::mutex; the module needs neither,
# and the stand-in host gets them from host/platform/win32/thread_shim.h.
# Everything is linked statically, so the module and the program import
# only the system's own DLLs (scripts/windows_imports.txt lists what the
# module may import).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_mingw i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_mingw}-gcc-win32 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_mingw}-g++-win32 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The hosts ran on Pentium Pro class processors and later: the code is for
# i686 with x87 arithmetic, and the few SSE2 kernels (the transform's) are
# chosen at run time when the processor has SSE2.  scripts/check_windows.sh
# fails when an SSE instruction lies anywhere else.
set(CMAKE_C_FLAGS_INIT "-march=i686 -mtune=generic -mfpmath=387")
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -mtune=generic -mfpmath=387")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests and benchmarks run on the build machine; the cross-build makes the
# module and the stand-in host (run under Wine).
set(OSMIRA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(OSMIRA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
