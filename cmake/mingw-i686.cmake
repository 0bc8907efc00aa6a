# Cross-compiling the 32-bit Windows build with Debian's mingw-w64 (i686):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# The posix variant of the compiler is the one whose C++ library has
# std::mutex and std::thread (GoogleTest needs them); the binaries link the
# compiler's run time statically, so none of its DLLs is needed beside them.
# Programs built here run under Wine through cmake/wine-run.sh, so ctest and
# test discovery work on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VANTREL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${VANTREL_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for the PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floating point in SSE registers, as on x86-64: single-precision results
# are rounded to single precision at every step, not kept in the x87's wider
# registers (where 100 * 0.01f would compare below 1.0f), so both builds
# compute the same bits.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Everything static: no libstdc++-6.dll, libgcc_s_dw2-1.dll or
# libwinpthread-1.dll at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs of this build run under Wine with one prefix per build tree,
# <build>/wine, made on first use. The build's own launcher names it, so
# anything that runs a program of the build (CTest, test discovery, scripts
# given CMAKE_CROSSCOMPILING_EMULATOR) uses one command and one prefix.
set(VANTREL_WINE_LAUNCHER ${CMAKE_BINARY_DIR}/wine-run)
set(VANTREL_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
file(CONFIGURE OUTPUT ${VANTREL_WINE_LAUNCHER} @ONLY CONTENT
"#!/bin/sh
exec '@VANTREL_WINE_RUN@' --prefix '@CMAKE_BINARY_DIR@/wine' \"$@\"
")
file(CHMOD ${VANTREL_WINE_LAUNCHER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE_LAUNCHER})
