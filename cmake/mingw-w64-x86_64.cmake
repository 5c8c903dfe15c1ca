# Cross-building the Windows programs with the MinGW-w64 compilers that
# Debian ships (package g++-mingw-w64-x86-64-posix). The "posix" flavour is
# the one whose C++ library has std::thread and std::mutex.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Programs and libraries are linked statically, so that each .exe runs on
# its own, with no MinGW DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMARAK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMARAK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMARAK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMARAK_MINGW_PREFIX}-windres)

# Headers and libraries come from the cross sysroot and from
# TAMARAK_WINDOWS_PREFIX (where windows/build installs the Expat and
# GoogleTest it built for Windows), never from the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMARAK_MINGW_PREFIX})
if(TAMARAK_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TAMARAK_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMARAK_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Tests and other programs run under Wine when CMake or CTest starts them.
find_program(TAMARAK_WINE wine)
if(TAMARAK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMARAK_WINE})
endif()
