# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix-threads compilers, which
# give std::thread and std::mutex).
#
#   cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake \
#         -DLANEGUARD_MINGW_PREFIX=$(scripts/windows-deps)
#
# LANEGUARD_MINGW_PREFIX (or the environment variable of that name) is the folder that
# scripts/windows-deps builds the libraries into; packages are searched there and in the
# compiler's own folder only, never among the build machine's libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LANEGUARD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LANEGUARD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANEGUARD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LANEGUARD_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${LANEGUARD_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LANEGUARD_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT LANEGUARD_MINGW_PREFIX AND DEFINED ENV{LANEGUARD_MINGW_PREFIX})
  set(LANEGUARD_MINGW_PREFIX "$ENV{LANEGUARD_MINGW_PREFIX}")
endif()
# try_compile projects read this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANEGUARD_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${LANEGUARD_MINGW_TRIPLET})
if(LANEGUARD_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${LANEGUARD_MINGW_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${LANEGUARD_MINGW_PREFIX}")
  # pkg-config reads the prefix's .pc files and nothing of the build machine.
  set(ENV{PKG_CONFIG_LIBDIR} "${LANEGUARD_MINGW_PREFIX}/lib/pkgconfig:${LANEGUARD_MINGW_PREFIX}/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run on the build machine through wine when a build step needs one (tests, generators).
find_program(LANEGUARD_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LANEGUARD_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LANEGUARD_WINE})
endif()
