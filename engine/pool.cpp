/*
 * Serves blocks up to kLargest from per-thread size classes: allocate pops the class's free list
 * or else carves the next piece of its chunk, and deallocate pushes the block back. Blocks carry
 * no header, so the byte count alone picks the class and both calls must get the same one. The
 * operators at the end route components and scene objects through here.
 */
#include "engine/pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/objects.h"

#if defined(__SANITIZE_ADDRESS__)
#define RD_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RD_POOL_OFF 1
#endif
#endif

namespace rd::pool {

#if !defined(RD_POOL_OFF)
namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kLargest = 2048;  // larger blocks come from operator new
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    // Both pointers start null, so the first request finds no room and makes a chunk.
    char* next = nullptr;  // the unused rest of the newest chunk
    char* end = nullptr;
};

// Trivially destructible, so usable until the thread is gone.
thread_local SizeClass classes[kClasses];

/// Every chunk ever made, so that the blocks in use at exit stay reachable.
void keepChunk(void* chunk) {
    static std::mutex mutex;
    static auto* chunks = new std::vector<void*>;
    const std::lock_guard<std::mutex> lock(mutex);
    chunks->push_back(chunk);
}

// With a grain of 16, 1 to 16 bytes give class 0, 17 gives 1 and 2048 gives 127, the last; zero
// shares class 0.
std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }

}  // namespace
#endif

void* allocate(std::size_t bytes) {
#if defined(RD_POOL_OFF)
    return ::operator new(bytes);
#else
    if (bytes > kLargest) return ::operator new(bytes);
    const std::size_t c = classOf(bytes);
    SizeClass& sc = classes[c];
    if (FreeBlock* b = sc.free) {
        sc.free = b->next;
        return b;
    }
    const std::size_t size = (c + 1) * kGrain;
    if (static_cast<std::size_t>(sc.end - sc.next) < size) {
        // The old chunk's tail, too short for one block, is left behind. 16 * 2048 is 32768, so
        // kChunkBytes wins here; the other term keeps 16 blocks to a chunk if kLargest grows.
        const std::size_t chunkBytes = std::max(kChunkBytes, 16 * size);
        sc.next = static_cast<char*>(::operator new(chunkBytes));
        sc.end = sc.next + chunkBytes;
        keepChunk(sc.next);
    }
    void* block = sc.next;
    sc.next += size;
    return block;
#endif
}

void deallocate(void* block, std::size_t bytes) noexcept {
    if (!block) return;
#if defined(RD_POOL_OFF)
    ::operator delete(block);
    (void)bytes;
#else
    if (bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    SizeClass& sc = classes[classOf(bytes)];
    auto* b = static_cast<FreeBlock*>(block);
    b->next = sc.free;
    sc.free = b;
#endif
}

}  // namespace rd::pool

namespace rd {

void* allocateSmall(std::size_t bytes) { return pool::allocate(bytes); }
void freeSmall(void* block, std::size_t bytes) noexcept { pool::deallocate(block, bytes); }
void* Component::operator new(std::size_t bytes) { return pool::allocate(bytes); }
// When deleting through a base pointer, `bytes` is the size of the whole derived object only
// because of a virtual destructor; the pool needs that size to find the class.
void Component::operator delete(void* block, std::size_t bytes) noexcept { pool::deallocate(block, bytes); }
void* SceneObject::operator new(std::size_t bytes) { return pool::allocate(bytes); }
void SceneObject::operator delete(void* block, std::size_t bytes) noexcept { pool::deallocate(block, bytes); }

}  // namespace rd
