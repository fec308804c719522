#include "PixelStore.h"

#include <cstring>
#include <new>

#include "AreaSums.h"
#include "HostCalls.h"

namespace ebook {
namespace {

constexpr std::uint32_t kZeroPiece = 512;
// A larger store goes to the temporary file even when the host could give
// the memory: only the part that pixels reach is ever written there, while
// memory would have to be cleared whole, however little of it the image
// fills.
constexpr std::uint64_t kLargestMemoryStore = 64u << 20;
// The host is asked whether to go on about every million pixels of work,
// a few milliseconds.
constexpr std::uint32_t kWorkBetweenQuestions = 1u << 20;
// A page brought in from the temporary file costs host calls.
constexpr std::uint32_t kPageLoadWork = 16;

std::uint64_t PaddedSide(std::uint32_t side) { return (static_cast<std::uint64_t>(side) + 7) & ~std::uint64_t{7}; }

// A region at the end of the temporary file, for one store; nothing is
// written yet. The region is reached with the host's 32-bit seek, so one
// that would end past its range fails here instead of wrapping onto an
// earlier region.
bool AllocatePixelFileRegion(ImageIoContext& context, std::uint64_t size, std::int32_t& offset) {
    if (!context.temporaryFile) return false;
    const std::uint64_t start = context.temporaryFileSize;
    if (start + size > static_cast<std::uint64_t>(INT32_MAX)) return false;
    offset = static_cast<std::int32_t>(start);
    context.temporaryFileSize = static_cast<std::uint32_t>(start + size);
    return true;
}

// Writes zeros from the filled end of the temporary file up to `end`.
bool FillWithZeros(ImageIoContext& context, std::int64_t end) {
    const HostIoTable& host = *context.host;
    if (end <= context.temporaryFileFilled) return true;
    if (!SeekTo(host, context.temporaryFile, context.temporaryFileFilled)) return false;
    static const std::uint8_t kZeros[kZeroPiece] = {};
    for (std::int64_t left = end - context.temporaryFileFilled; left != 0;) {
        const std::uint32_t piece = left < kZeroPiece ? static_cast<std::uint32_t>(left) : kZeroPiece;
        if (!WriteAll(host, context.temporaryFile, kZeros, piece) || !ChargeImageWork(context, piece)) return false;
        left -= piece;
    }
    context.temporaryFileFilled = static_cast<std::uint32_t>(end);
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
    const bool inMemory = size <= kLargestMemoryStore || !context.temporaryFile;
    void* pixels =
        inMemory && size <= UINT32_MAX ? host.allocate(host.userData, static_cast<std::uint32_t>(size)) : nullptr;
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

std::uint32_t PagePixels(const PixelStore& store) {
    return store.pixelSize > 2 ? kPageBytes / store.pixelSize : kPagePixels;
}

bool WritePage(PixelStore& store, int slot) {
    PageCache& cache = *store.cache;
    const HostIoTable& host = *cache.owner->host;
    ImageIoContext& context = *cache.owner;
    const std::int64_t at = cache.regionOffset + static_cast<std::int64_t>(cache.tags[slot]) * store.pixelSize;
    const std::uint32_t bytes = PagePixels(store) * store.pixelSize;
    if (!FillWithZeros(context, at) || !WriteAt(host, context.temporaryFile, at, cache.slots[slot], bytes))
        return false;
    if (at + bytes > context.temporaryFileFilled) context.temporaryFileFilled = static_cast<std::uint32_t>(at + bytes);
    return true;
}

// The slot holding the page of the pixel, or -1 when the page cannot be
// brought in. A failure marks the store, since the picture is now wrong.
int LoadPage(PixelStore& store, std::uint32_t index) {
    PageCache& cache = *store.cache;
    const std::uint32_t pagePixels = PagePixels(store);
    const std::uint32_t first = index & ~(pagePixels - 1);
    const int slot = static_cast<int>((index / pagePixels) % kPageSlots);
    if (cache.tags[slot] == static_cast<std::int32_t>(first)) return slot;
    // A damaged store is thrown away whole; bringing in more pages would
    // only repeat the failed work (a scratch file that cannot grow would be
    // filled again up to its limit for every page).
    if (store.failed) return -1;
    if (!ChargeImageWork(*cache.owner, kPageLoadWork)) {
        store.failed = true;
        return -1;
    }
    if (cache.tags[slot] != -1 && cache.dirty[slot]) {
        if (!WritePage(store, slot)) {
            store.failed = true;
            return -1;
        }
        cache.dirty[slot] = 0;
    }
    const HostIoTable& host = *cache.owner->host;
    const std::int64_t at = cache.regionOffset + static_cast<std::int64_t>(first) * store.pixelSize;
    const std::uint32_t bytes = pagePixels * store.pixelSize;
    // Pages are aligned within their region, so none straddles the filled end.
    if (at >= cache.owner->temporaryFileFilled) {
        std::memset(cache.slots[slot], 0, bytes);
    } else if (!ReadAt(host, cache.owner->temporaryFile, at, cache.slots[slot], bytes)) {
        cache.tags[slot] = -1;
        store.failed = true;
        return -1;
    }
    cache.tags[slot] = static_cast<std::int32_t>(first);
    return slot;
}

}  // namespace

int CreatePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height) {
    std::uint32_t keptWidth = 0, keptHeight = 0;
    if (!KeptSize(context, width, height, keptWidth, keptHeight))
        return CreateStore(context, store, width, height, 1, kMaxStoreSide);
    // The sums store is made at the kept size, then takes the claimed one.
    if (!CreateStore(context, store, keptWidth, keptHeight, sizeof(std::uint64_t), kMaxStoreSide)) return 0;
    store.sums = static_cast<std::uint64_t*>(store.pixels);
    store.pixels = nullptr;
    store.keptWidth = keptWidth;
    store.keptHeight = keptHeight;
    store.width = width;
    store.height = height;
    return 1;
}

int CreateFullPixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height) {
    return CreateStore(context, store, width, height, 1, kMaxStoreSide);
}

int CreateWidePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height) {
    return CreateStore(context, store, width, height, 2, kMaxWideStoreSide);
}

void FreePixelStore(PixelStore& store) {
    if (store.cache) {
        const HostIoTable& host = *store.cache->owner->host;
        if (store.pixels) host.free(host.userData, store.pixels);
        if (store.sums) host.free(host.userData, store.sums);
        host.free(host.userData, store.cache);
    }
    store.cache = nullptr;
    store.pixels = nullptr;
    store.sums = nullptr;
    store.keptWidth = 0;
    store.keptHeight = 0;
    store.width = 0;
    store.height = 0;
}

bool ChargeImageWork(ImageIoContext& context, std::uint32_t units) {
    if (context.cancelled) return false;
    context.workSinceAsked += units;
    if (context.workSinceAsked < kWorkBetweenQuestions) return true;
    context.workSinceAsked = 0;
    if (!ReportPercent(*context.host, context.percent)) context.cancelled = true;
    return !context.cancelled;
}

std::uint8_t* PixelBytesInFile(PixelStore& store, std::uint32_t index, bool writing) {
    const int slot = LoadPage(store, index);
    if (slot < 0) return nullptr;
    if (writing) store.cache->dirty[slot] = 1;
    return store.cache->slots[slot] + (index % PagePixels(store)) * store.pixelSize;
}

int GetPixelFromFile(PixelStore& store, std::uint32_t index) {
    if (store.keptWidth) return 0;
    const std::uint8_t* p = PixelBytesInFile(store, index, false);
    if (!p) return 0;
    if (store.pixelSize == 1) return *p;
    std::int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void SetPixelInFile(PixelStore& store, std::uint32_t index, std::int32_t value) {
    if (store.keptWidth) {
        AddToAreaSums(store, index % store.width, index / store.width, static_cast<std::uint32_t>(value));
        return;
    }
    std::uint8_t* p = PixelBytesInFile(store, index, true);
    if (!p) return;
    if (store.pixelSize == 1) {
        *p = static_cast<std::uint8_t>(value);
    } else {
        const std::int16_t narrow = static_cast<std::int16_t>(value);
        std::memcpy(p, &narrow, sizeof narrow);
    }
}

}  // namespace ebook
