# CMake toolchain: Debian 12 host -> Windows x86_64 with MinGW-w64 GCC, posix thread model.
# It lives at the top of the SDK prefix and finds the prefix from its own place, so the SDK
# folder can be moved or unpacked anywhere.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER /usr/bin/${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR /usr/bin/${TOOLCHAIN_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TOOLCHAIN_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT DEFINED MINGW_SDK_PREFIX)
  set(MINGW_SDK_PREFIX "${CMAKE_CURRENT_LIST_DIR}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${MINGW_SDK_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config sees only the SDK's own .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${MINGW_SDK_PREFIX}/lib/pkgconfig:${MINGW_SDK_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
