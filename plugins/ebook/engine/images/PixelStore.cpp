#include "PixelStore.h"

#include <cstring>
#include <new>

#include "AreaSums.h"
#include "HostCalls.h"

namespace ebook {
namespace {

// A larger store goes to the temporary file even when the host could give
// the memory: only the part that pixels reach is ever written there, while
// memory would have to be cleared whole, however little of it the image
// fills.
constexpr std::uint64_t kLargestMemoryStore = 64u << 20;
// The host is asked whether to go on about every million pixels of work,
// a few milliseconds.
constexpr std::uint32_t kWorkBetweenQuestions = 1u << 20;
// Moving or clearing four bytes of a store costs about what a pixel of
// work does.
constexpr std::uint32_t kBytesPerWork = 4;
constexpr std::uint64_t kClearPiece = 1u << 20;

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

// Writes zeros from the filled end of the temporary file up to `end`, a
// page of zeros at a time.
bool FillWithZeros(ImageIoContext& context, std::int64_t end, const std::uint8_t* zeros, std::uint32_t zeroBytes) {
    const HostIoTable& host = *context.host;
    if (end <= context.temporaryFileFilled) return true;
    if (!SeekTo(host, context.temporaryFile, context.temporaryFileFilled)) return false;
    for (std::int64_t left = end - context.temporaryFileFilled; left != 0;) {
        const std::uint32_t piece = left < zeroBytes ? static_cast<std::uint32_t>(left) : zeroBytes;
        if (!WriteAll(host, context.temporaryFile, zeros, piece) || !ChargeImageWork(context, piece / kBytesPerWork))
            return false;
        left -= piece;
    }
    context.temporaryFileFilled = static_cast<std::uint32_t>(end);
    return true;
}

// Where a store's pixels may lie: memory for what fits and the temporary
// file beyond; the file alone, for pages beyond a caller's memory budget; or
// memory alone, for a caller that has a cheaper road than the file.
enum class StorePlace { kMemoryOrFile, kFileOnly, kMemoryOnly };

int CreateStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height,
                std::uint32_t pixelSize, std::uint32_t limit, StorePlace place = StorePlace::kMemoryOrFile) {
    store = PixelStore{};
    if (width > limit || height > limit) return 0;
    const HostIoTable& host = *context.host;
    void* cacheBlock = host.allocate(host.userData, sizeof(PageCache));
    if (!cacheBlock) return 0;
    PageCache* cache = new (cacheBlock) PageCache{};
    cache->owner = &context;
    cache->regionOffset = -1;
    const std::uint64_t size = PaddedSide(width) * PaddedSide(height) * pixelSize;
    const bool inMemory = place == StorePlace::kMemoryOnly ||
                          (place == StorePlace::kMemoryOrFile && (size <= kLargestMemoryStore || !context.temporaryFile));
    void* pixels =
        inMemory && size <= UINT32_MAX ? host.allocate(host.userData, static_cast<std::uint32_t>(size)) : nullptr;
    if (pixels) {
        // Clearing a large store is long work of its own.
        for (std::uint64_t done = 0; done < size; done += kClearPiece) {
            const std::uint64_t piece = size - done < kClearPiece ? size - done : kClearPiece;
            std::memset(static_cast<std::uint8_t*>(pixels) + done, 0, static_cast<std::size_t>(piece));
            if (!ChargeImageWork(context, static_cast<std::uint32_t>(piece / kBytesPerWork))) {
                host.free(host.userData, pixels);
                host.free(host.userData, cacheBlock);
                return 0;
            }
        }
    } else {
        std::int32_t offset = -1;
        if (place == StorePlace::kMemoryOnly || !AllocatePixelFileRegion(context, size, offset)) {
            host.free(host.userData, cacheBlock);
            return 0;
        }
        cache->regionOffset = offset;
        cache->regionBytes = size;
    }
    store.cache = cache;
    store.pixels = pixels;
    store.pixelSize = pixelSize;
    store.width = width;
    store.height = height;
    return 1;
}

std::uint32_t PageBytes(const PageCache& cache) { return std::uint32_t{1} << cache.pageShift; }

// The part of the page that lies inside the region: the last page of a
// region may be short, so that no page reaches into the next region.
std::uint32_t PageExtent(const PageCache& cache, std::uint32_t page) {
    const std::uint64_t start = static_cast<std::uint64_t>(page) << cache.pageShift;
    const std::uint64_t left = cache.regionBytes - start;
    return left < PageBytes(cache) ? static_cast<std::uint32_t>(left) : PageBytes(cache);
}

bool WritePage(PageCache& cache, const PageSlot& slot) {
    ImageIoContext& context = *cache.owner;
    const HostIoTable& host = *context.host;
    const std::int64_t at = cache.regionOffset + (static_cast<std::int64_t>(slot.page) << cache.pageShift);
    const std::uint32_t bytes = PageExtent(cache, slot.page);
    if (!ChargeImageWork(context, bytes / kBytesPerWork)) return false;
    if (at > context.temporaryFileFilled) {
        // The gap before the page, which no page has reached yet, in pieces
        // as large as a page.
        ScopedBlock zeros(host, PageBytes(cache));
        if (!zeros) return false;
        std::memset(zeros.as<std::uint8_t>(), 0, PageBytes(cache));
        if (!FillWithZeros(context, at, zeros.as<std::uint8_t>(), PageBytes(cache))) return false;
    }
    if (!WriteAt(host, context.temporaryFile, at, slot.bytes, bytes)) return false;
    if (at + bytes > context.temporaryFileFilled) context.temporaryFileFilled = static_cast<std::uint32_t>(at + bytes);
    return true;
}

bool ReadPage(PageCache& cache, PageSlot& slot) {
    ImageIoContext& context = *cache.owner;
    const std::int64_t at = cache.regionOffset + (static_cast<std::int64_t>(slot.page) << cache.pageShift);
    const std::uint32_t bytes = PageExtent(cache, slot.page);
    // Past the filled end the file holds zeros that were never written.
    const std::int64_t filled = context.temporaryFileFilled;
    const std::uint32_t stored = at >= filled ? 0 : filled - at < bytes ? static_cast<std::uint32_t>(filled - at) : bytes;
    std::memset(slot.bytes + stored, 0, PageBytes(cache) - stored);
    if (stored == 0) return true;
    return ChargeImageWork(context, stored / kBytesPerWork) &&
           ReadAt(*context.host, context.temporaryFile, at, slot.bytes, stored);
}

// The page size for a region: 64 KB, or less for a region under 2 MB, so
// that the cache never holds more than half of the store it stands in for:
// the host refused the store's memory, and pieces of it adding up to the
// whole should not take its place. A power of two, at least 256 bytes.
std::uint32_t WantedPageShift(const PageCache& cache) {
    std::uint32_t shift = kSmallestPageShift;
    while (shift < kLargestPageShift && (std::uint64_t{2 * kPageSlots} << (shift + 1)) <= cache.regionBytes)
        ++shift;
    return shift;
}

// A slot for a page not held: one whose bytes are still to be allocated,
// else the one used longest ago (written back first when dirty). Null when
// no page memory can be had or the write-back fails.
PageSlot* FreeSlot(PageCache& cache) {
    const HostIoTable& host = *cache.owner->host;
    PageSlot* oldest = nullptr;
    for (PageSlot& slot : cache.slots) {
        if (!slot.bytes) {
            if (cache.pageShift == 0) {
                // A host short of memory gets smaller pages rather than none.
                for (std::uint32_t shift = WantedPageShift(cache); !slot.bytes && shift >= kSmallestPageShift;
                     --shift) {
                    slot.bytes = static_cast<std::uint8_t*>(host.allocate(host.userData, 1u << shift));
                    if (slot.bytes) cache.pageShift = shift;
                }
            } else {
                slot.bytes = static_cast<std::uint8_t*>(host.allocate(host.userData, PageBytes(cache)));
            }
            if (slot.bytes) return &slot;
            break;
        }
        if (!oldest || slot.lastUse < oldest->lastUse) oldest = &slot;
    }
    if (!oldest) return nullptr;
    if (oldest->dirty && !WritePage(cache, *oldest)) return nullptr;
    oldest->dirty = false;
    oldest->lastUse = 0;
    return oldest;
}

}  // namespace

PageSlot* LoadPage(PixelStore& store, std::uint64_t at) {
    PageCache& cache = *store.cache;
    if (cache.pageShift != 0) {
        const std::uint32_t page = static_cast<std::uint32_t>(at >> cache.pageShift);
        for (int i = 0; i < kPageSlots; ++i) {
            PageSlot& slot = cache.slots[i];
            if (slot.lastUse != 0 && slot.page == page) {
                slot.lastUse = ++cache.uses;
                cache.recent = i;
                return &slot;
            }
        }
    }
    // A damaged store is thrown away whole; bringing in more pages would
    // only repeat the failed work (a scratch file that cannot grow would be
    // filled again up to its limit for every page).
    if (store.failed) return nullptr;
    PageSlot* slot = FreeSlot(cache);
    if (!slot) {
        store.failed = true;
        return nullptr;
    }
    slot->page = static_cast<std::uint32_t>(at >> cache.pageShift);
    if (!ReadPage(cache, *slot)) {
        store.failed = true;
        return nullptr;
    }
    slot->lastUse = ++cache.uses;
    cache.recent = static_cast<int>(slot - cache.slots);
    return slot;
}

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

int CreateScratchWidePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width,
                                std::uint32_t height) {
    return CreateStore(context, store, width, height, 2, kMaxWideStoreSide, StorePlace::kFileOnly);
}

int CreateWideMemoryStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height,
                          std::uint64_t besides) {
    store = PixelStore{};
    if (PaddedSide(width) * PaddedSide(height) * 2 + besides > kLargestMemoryStore) return 0;
    return CreateStore(context, store, width, height, 2, kMaxWideStoreSide, StorePlace::kMemoryOnly);
}

void FreePixelStore(PixelStore& store) {
    if (store.cache) {
        const HostIoTable& host = *store.cache->owner->host;
        if (store.pixels) host.free(host.userData, store.pixels);
        if (store.sums) host.free(host.userData, store.sums);
        for (const PageSlot& slot : store.cache->slots)
            if (slot.bytes) host.free(host.userData, slot.bytes);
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
