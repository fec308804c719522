#pragma once
// The buffer a decoded image lives in: 8-bit gray pixels, or 16-bit signed
// values for the JPEG decoder's coefficient planes. It sits in host memory
// when the host can allocate it, otherwise in a region of a temporary file
// reached through a small direct-mapped page cache, so that an image larger
// than the host's memory still decodes.
#include <cstdint>

#include "HostIo.h"

namespace ebook {

struct OptionBlock;

// What everything that decodes one image shares.
struct ImageIoContext {
    const HostIoTable* host = nullptr;
    HostFile* temporaryFile = nullptr;
    // Bytes of the temporary file already handed out; regions are never
    // reused while the file is open.
    std::uint32_t temporaryFileSize = 0;
    // Bytes of the temporary file written so far, pixels or zeros. A region
    // is handed out without writing it: pages past this point are still
    // all zero and read without the host, and a page written past it first
    // fills the gap with zeros. The file then grows only as far as pixels
    // actually reach.
    std::uint32_t temporaryFileFilled = 0;
    // The settings the decoded image will be prepared with. When given, an
    // 8-bit store for an image the book keeps narrower holds only the kept
    // size (see AreaSums.h), so the work follows what the book keeps rather
    // than what the file claims.
    const OptionBlock* preparation = nullptr;
    // Long image work asks the host now and then whether to go on,
    // repeating this percentage; a cancel fails the store.
    std::int32_t percent = 0;
    std::uint32_t workSinceAsked = 0;
    bool cancelled = false;
};

// A store in the temporary file is reached a page at a time, each page
// moved in one host call: 64 KB, or less for a store under 2 MB or on a
// host that cannot spare that much memory. A few pages are held at once,
// so that the rows an image step works on at the same time (three for
// dithering, two kept rows of area sums, the source and target rows of
// scaling) stay in.
constexpr int kPageSlots = 16;
constexpr std::uint32_t kLargestPageShift = 16;  // 64 KB
constexpr std::uint32_t kSmallestPageShift = 8;

struct PageSlot {
    std::uint8_t* bytes = nullptr;  // host memory, the cache's page size
    std::uint32_t page = 0;         // region offset / page size
    std::uint64_t lastUse = 0;      // 0: holds no page
    bool dirty = false;
};

struct PageCache {
    ImageIoContext* owner;
    std::int32_t regionOffset;  // -1: memory mode
    std::uint64_t regionBytes = 0;
    std::uint32_t pageShift = 0;  // 0 until the first page is allocated
    std::uint64_t uses = 0;
    int recent = 0;  // the slot of the last access
    PageSlot slots[kPageSlots];
    // The source row whose share of the kept rows was worked out last.
    std::uint32_t sumRow = UINT32_MAX;
    std::uint32_t sumRowFirst = 0;
    std::uint32_t sumRowWeight = 0;
};

struct PixelStore {
    PageCache* cache = nullptr;
    // 1 while the decoded image holds only the gray values 0 and 255.
    std::int32_t biLevel = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    void* pixels = nullptr;  // memory mode only
    std::uint32_t pixelSize = 1;
    // Non-zero while the store adds its pixels into the area sums of the
    // kept size instead of holding them (pixels is then null, and the sums
    // lie in `sums` or the temporary file).
    std::uint32_t keptWidth = 0;
    std::uint32_t keptHeight = 0;
    std::uint64_t* sums = nullptr;
    // A page of the temporary file could not be read or written: the image
    // is damaged and must not be used.
    bool failed = false;
};

constexpr std::uint32_t kMaxStoreSide = 32000;
constexpr std::uint32_t kMaxWideStoreSide = 23000;

int CreatePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height);
int CreateWidePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height);
// A 16-bit store in the temporary file, however small: for pages a caller
// adds beyond its budget of memory.
int CreateScratchWidePixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width,
                                std::uint32_t height);
// A 16-bit store in host memory, or none: fails where the host refuses the
// memory, or where the store and `besides` bytes of other stores together
// come to more than one store may hold in memory.
int CreateWideMemoryStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height,
                          std::uint64_t besides);
// An 8-bit store of exactly this size, whatever the context's preparation.
int CreateFullPixelStore(ImageIoContext& context, PixelStore& store, std::uint32_t width, std::uint32_t height);
void FreePixelStore(PixelStore& store);

// Counts work done for the image and, every so often, asks the host whether
// to go on; false once the host cancelled.
bool ChargeImageWork(ImageIoContext& context, std::uint32_t units);

// The page holding byte `at` of a file-mode store's region, brought in when
// it is not held; null when it cannot be.
PageSlot* LoadPage(PixelStore& store, std::uint64_t at);

// The bytes of the pixel at the index in a store without a memory buffer,
// through the page cache; null when the page cannot be brought in.
inline std::uint8_t* PixelBytesInFile(PixelStore& store, std::uint32_t index, bool writing) {
    PageCache& cache = *store.cache;
    const std::uint64_t at = static_cast<std::uint64_t>(index) * store.pixelSize;
    PageSlot* slot = &cache.slots[cache.recent];
    if (slot->lastUse == 0 || slot->page != (at >> cache.pageShift)) {
        slot = LoadPage(store, at);
        if (!slot) return nullptr;
    }
    if (writing) slot->dirty = true;
    return slot->bytes + (at & ((std::uint64_t{1} << cache.pageShift) - 1));
}

int GetPixelFromFile(PixelStore& store, std::uint32_t index);
void SetPixelInFile(PixelStore& store, std::uint32_t index, std::int32_t value);

inline std::int32_t StoredValue(const PixelStore& store, std::int32_t value) {
    if (store.pixelSize == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

inline void SetPixelAtIndex(PixelStore& store, std::uint32_t index, std::int32_t value) {
    value = StoredValue(store, value);
    if (store.pixels) {
        if (store.pixelSize == 1)
            static_cast<std::uint8_t*>(store.pixels)[index] = static_cast<std::uint8_t>(value);
        else
            static_cast<std::int16_t*>(store.pixels)[index] = static_cast<std::int16_t>(value);
    } else {
        SetPixelInFile(store, index, value);
    }
}

// The linear index row x rowWidth + column, without a bounds test.
inline void SetPixelAt(PixelStore& store, std::uint32_t rowWidth, std::uint32_t column, std::uint32_t row,
                       std::int32_t value) {
    SetPixelAtIndex(store, row * rowWidth + column, value);
}

inline std::int32_t GetPixelAt(PixelStore& store, std::uint32_t index) {
    if (store.pixels) {
        return store.pixelSize == 1 ? static_cast<std::uint8_t*>(store.pixels)[index]
                                    : static_cast<std::int16_t*>(store.pixels)[index];
    }
    return GetPixelFromFile(store, index);
}

inline std::int32_t GetPixel(PixelStore& store, std::int32_t column, std::int32_t row) {
    if (column < 0 || row < 0 || static_cast<std::uint32_t>(column) >= store.width ||
        static_cast<std::uint32_t>(row) >= store.height)
        return 0;
    return GetPixelAt(store, static_cast<std::uint32_t>(row) * store.width + static_cast<std::uint32_t>(column));
}

inline void SetPixel(PixelStore& store, std::int32_t column, std::int32_t row, std::int32_t value) {
    if (column < 0 || row < 0 || static_cast<std::uint32_t>(column) >= store.width ||
        static_cast<std::uint32_t>(row) >= store.height)
        return;
    SetPixelAt(store, store.width, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), value);
}

// Frees the store when it leaves scope still holding pixels, so that every
// failure path of a decoder releases it.
class StoreGuard {
public:
    explicit StoreGuard(PixelStore& store) : store_(&store) {}
    StoreGuard(const StoreGuard&) = delete;
    StoreGuard& operator=(const StoreGuard&) = delete;
    ~StoreGuard() {
        if (store_) FreePixelStore(*store_);
    }
    void Release() { store_ = nullptr; }

private:
    PixelStore* store_;
};

}  // namespace ebook
