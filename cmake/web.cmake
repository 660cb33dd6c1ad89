# Builds the core and the runner to WebAssembly with Debian's emscripten:
#   cmake -S . -B build/web-node -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake
# Its C++ library is older than the native one: web/compat/ bridges the two gaps
# (<coroutine>, std::bit_cast). Exceptions are on, since the engine's guard
# catches a behaviour's errors; threads are off, since a page would need to be
# cross-origin isolated for them: the clips are made on the main thread.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
get_filename_component(_revduel_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CXX_FLAGS_INIT
    "-fexceptions -isystem ${_revduel_source_dir}/web/compat -include ${_revduel_source_dir}/web/compat/bit_cast.h -Wno-deprecated-experimental-coroutine")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")
set(REVDUEL_DESKTOP OFF CACHE BOOL "" FORCE)
set(REVDUEL_SNDFILE OFF CACHE BOOL "" FORCE)
set(REVDUEL_TESTS OFF CACHE BOOL "" FORCE)
set(REVDUEL_BENCH OFF CACHE BOOL "" FORCE)
