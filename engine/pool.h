#pragma once
// Small blocks for scene objects and components (their liveness flags and
// lists of children and components included), by size class.
//
// A scene is thousands of small objects made in a burst and walked every frame.
// The general-purpose heap hands them out wherever its free lists point, so
// after a few scene loads the behaviours of one frame pass lie scattered, and
// each allocation walks those lists. Here each size class carves its blocks
// out of its own chunks in order: objects made together lie together, and an
// allocation is a pointer pop. Freed blocks go back on their class's list for
// the next object of that size; chunks live as long as the process.
//
// Each thread has its own lists (no locks on the way); a block freed on another
// thread than its own just joins that thread's list. Under AddressSanitizer the
// pool steps aside so that every use after free is still caught.
#include <cstddef>

namespace rd::pool {

/// A block of at least `bytes`, aligned like operator new's.
void* allocate(std::size_t bytes);
/// Gives back a block of `allocate(bytes)`; the same `bytes`.
void deallocate(void* block, std::size_t bytes) noexcept;

}  // namespace rd::pool
