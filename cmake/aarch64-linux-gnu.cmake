# Cross-builds the core, the runner and the tests for 64-bit ARM Linux (a
# phone's processor), to run under qemu-aarch64-static:
#   scripts/arm-sysroot.sh
#   cmake -S . -B build/arm -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# g++-aarch64-linux-gnu by default; with -DCMAKE_CXX_COMPILER=clang++, clang for
# the same target (what the Android NDK compiles with). The libraries beyond the
# C and C++ runtimes (libsndfile, GoogleTest) come from the folder that
# scripts/arm-sysroot.sh unpacks. There is no window: the desktop front end is
# left out.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(REVDUEL_TARGET_TRIPLE aarch64-linux-gnu)

get_filename_component(_revduel_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(REVDUEL_ARM_SYSROOT "${_revduel_source_dir}/build/arm-sysroot" CACHE PATH "scripts/arm-sysroot.sh's folder")
# The cross compiler's own runtimes (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross).
set(REVDUEL_ARM_RUNTIME /usr/${REVDUEL_TARGET_TRIPLE})

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${REVDUEL_TARGET_TRIPLE}-g++)
endif()
# Clang takes the target by flag and finds the cross GCC's headers and libraries by it.
set(CMAKE_CXX_COMPILER_TARGET ${REVDUEL_TARGET_TRIPLE})

set(CMAKE_FIND_ROOT_PATH ${REVDUEL_ARM_SYSROOT} ${REVDUEL_ARM_RUNTIME})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(_revduel_libdir ${REVDUEL_ARM_SYSROOT}/usr/lib/${REVDUEL_TARGET_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} ${_revduel_libdir}/pkgconfig:${REVDUEL_ARM_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${REVDUEL_ARM_SYSROOT})
set(CMAKE_CXX_FLAGS_INIT "-isystem ${REVDUEL_ARM_SYSROOT}/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${_revduel_libdir} -Wl,-rpath-link,${_revduel_libdir}")

# Tests run the programs under qemu, with the runtimes and the unpacked libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${REVDUEL_ARM_RUNTIME} -E LD_LIBRARY_PATH=${_revduel_libdir})

set(REVDUEL_DESKTOP OFF CACHE BOOL "" FORCE)
