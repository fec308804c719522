#include "PixelStore.h"

#include <cstring>
#include <new>

#include "HostCalls.h"

namespace ebook {
namespace {

constexpr std::uint32_t kZeroPiece = 512;

std::uint64_t PaddedSide(std::uint32_t side) { return (static_cast<std::uint64_t>(side) + 7) & ~std::uint64_t{7}; }

// Zero bytes at the end of the temporary file, for one store. The region is
// reached with the host's 32-bit seek, so one that would end past its range
// fails here instead of wrapping onto an earlier region.
bool AllocatePixelFileRegion(ImageIoContext& context, std::uint64_t size, std::int32_t& offset) {
    const HostIoTable& host = *context.host;
    if (!context.temporaryFile) return false;
    const std::uint64_t start = context.temporaryFileSize;
    if (start + size > static_cast<std::uint64_t>(INT32_MAX)) return false;
    if (!SeekTo(host, context.temporaryFile, static_cast<std::int64_t>(start))) return false;
    static const std::uint8_t kZeros[kZeroPiece] = {};
    for (std::uint64_t left = size; left != 0;) {
        const std::uint32_t piece = left < kZeroPiece ? static_cast<std::uint32_t>(left) : kZeroPiece;
        if (!WriteAll(host, context.temporaryFile, kZeros, piece)) return false;
        left -= piece;
    }
    offset = static_cast<std::int32_t>(start);
    context.temporaryFileSize = static_cast<std::uint32_t>(start + size);
    return true;
}

int CreateStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height,
                std::uint32_t pixelSize, std::uint32_t limit) {
    store = PixelStore{};
    if (width > limit || height > limit) return 0;
    const HostIoTable& host = *context.host;
    void* cacheBlock = host.allocate(host.userData, sizeof(PageCache));
    if (!cacheBlock) return 0;
    PageCache* cache = new (cacheBlock) PageCache{};
    cache->owner = &context;
    cache->regionOffset = -1;
    const std::uint64_t size = PaddedSide(width) * PaddedSide(height) * pixelSize;
    void* pixels = size <= UINT32_MAX ? host.allocate(host.userData, static_cast<std::uint32_t>(size)) : nullptr;
    if (pixels) {
        std::memset(pixels, 0, static_cast<std::size_t>(size));
    } else {
        std::int32_t offset = -1;
        if (!AllocatePixelFileRegion(context, size, offset)) {
            host.free(host.userData, cacheBlock);
            return 0;
        }
        cache->regionOffset = offset;
        for (int i = 0; i < kPageSlots; ++i) cache->tags[i] = -1;
    }
    store.cache = cache;
    store.pixels = pixels;
    store.pixelSize = pixelSize;
    store.width = width;
    store.height = height;
    return 1;
}

bool WritePage(PixelStore& store, int slot) {
    PageCache& cache = *store.cache;
    const HostIoTable& host = *cache.owner->host;
    const std::int64_t at = cache.regionOffset + static_cast<std::int64_t>(cache.tags[slot]) * store.pixelSize;
    return WriteAt(host, cache.owner->temporaryFile, at, cache.slots[slot], kPagePixels * store.pixelSize);
}

// The slot holding the page of the pixel, or -1 when the page cannot be
// brought in. A failure marks the store, since the picture is now wrong.
int LoadPage(PixelStore& store, std::uint32_t index) {
    PageCache& cache = *store.cache;
    const std::uint32_t first = index & ~std::uint32_t{kPagePixels - 1};
    const int slot = static_cast<int>((index / kPagePixels) % kPageSlots);
    if (cache.tags[slot] == static_cast<std::int32_t>(first)) return slot;
    if (cache.tags[slot] != -1 && cache.dirty[slot]) {
        if (!WritePage(store, slot)) {
            store.failed = true;
            return -1;
        }
        cache.dirty[slot] = 0;
    }
    const HostIoTable& host = *cache.owner->host;
    const std::int64_t at = cache.regionOffset + static_cast<std::int64_t>(first) * store.pixelSize;
    if (!ReadAt(host, cache.owner->temporaryFile, at, cache.slots[slot], kPagePixels * store.pixelSize)) {
        cache.tags[slot] = -1;
        store.failed = true;
        return -1;
    }
    cache.tags[slot] = static_cast<std::int32_t>(first);
    return slot;
}

}  // namespace

int CreatePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height) {
    return CreateStore(context, store, width, height, 1, kMaxStoreSide);
}

int CreateWidePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height) {
    return CreateStore(context, store, width, height, 2, kMaxWideStoreSide);
}

void FreePixelStore(PixelStore& store) {
    if (store.cache) {
        const HostIoTable& host = *store.cache->owner->host;
        if (store.pixels) host.free(host.userData, store.pixels);
        host.free(host.userData, store.cache);
    }
    store.cache = nullptr;
    store.pixels = nullptr;
    store.width = 0;
    store.height = 0;
}

int GetPixelFromFile(PixelStore& store, std::uint32_t index) {
    const int slot = LoadPage(store, index);
    if (slot < 0) return 0;
    const std::uint8_t* p = store.cache->slots[slot] + (index % kPagePixels) * store.pixelSize;
    if (store.pixelSize == 1) return *p;
    std::int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void SetPixelInFile(PixelStore& store, std::uint32_t index, std::int32_t value) {
    const int slot = LoadPage(store, index);
    if (slot < 0) return;
    std::uint8_t* p = store.cache->slots[slot] + (index % kPagePixels) * store.pixelSize;
    if (store.pixelSize == 1) {
        *p = static_cast<std::uint8_t>(value);
    } else {
        const std::int16_t narrow = static_cast<std::int16_t>(value);
        std::memcpy(p, &narrow, sizeof narrow);
    }
    store.cache->dirty[slot] = 1;
}

}  // namespace ebook
