// Jpeg files of any shape through the decoder, preparation and bitmap record,
// and through the row decoder, whose rows must be what the store holds.
#include <cstdlib>
#include <cstring>

#include "JpegDecoder.h"
#include "ImageFuzz.h"

namespace {

// Compares each row with the stored image as it arrives.
class RowChecker : public ebook::GrayRowSink {
public:
    // Keeps a reference, so the store must outlive the checker.
    explicit RowChecker(const ebook::PixelStore& store) : store_(store) {}
    // The sizes must agree before any row arrives, because Rows compares by the store's width and
    // height.
    bool Begin(std::uint32_t width, std::uint32_t height) override {
        if (width != store_.width || height != store_.height) std::abort();
        return true;
    }
    bool Rows(const std::uint8_t* samples, std::uint32_t count, std::uint32_t stride) override {
        const auto* stored = static_cast<const std::uint8_t*>(store_.pixels);
        for (std::uint32_t y = 0; y < count; ++y, ++row_) {
            // The row number is tested before the comparison, so a surplus row aborts instead of
            // reading past the store. Incoming rows are stride bytes apart, stored ones exactly
            // width: at width 10, stored row 2 starts at byte 20.
            if (row_ >= store_.height ||
                std::memcmp(samples + std::size_t{y} * stride, stored + std::size_t{row_} * store_.width, store_.width) != 0)
                std::abort();
        }
        return true;
    }
    std::uint32_t rows() const { return row_; }

private:
    const ebook::PixelStore& store_;
    std::uint32_t row_ = 0;
};

void CompareRows(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > ebook::fuzz::kMaxInput) return;
    ebook::test::TestHost host;
    ebook::fuzz::LimitHost(host);
    // Byte 0 is skipped because DecodeAndPrepare takes it as switches; both then decode the same
    // image.
    host.PutFile("mem:in", ebook::test::Bytes(data + 1, data + size));
    const ebook::HostIoTable& t = host.table();
    ebook::ScopedFile in(t, t.open(t.userData, "mem:in", ebook::kOpenRead));
    ebook::ScopedFile pages(t, t.temporaryFile(t.userData));
    ebook::ImageIoContext context{&t, pages.get(), 0};
    ebook::PixelStore store;
    if (!ebook::DecodeJpeg(context, in.get(), store)) return;
    ebook::StoreGuard guard(store);
    // Without pixels in memory there is nothing to compare the rows with.
    if (!store.pixels) return;
    // Both contexts share the temporary file, so the second takes over the sizes the first one
    // reached.
    ebook::ImageIoContext rowsContext{&t, pages.get(), context.temporaryFileSize, context.temporaryFileFilled};
    RowChecker checker(store);
    // The row decoder may fail, but if it reports success it must have delivered every row.
    if (ebook::DecodeJpegRows(rowsContext, in.get(), checker) && checker.rows() != store.height) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ebook::fuzz::DecodeAndPrepare(data, size, &ebook::DecodeJpeg);
    CompareRows(data, size);
    return 0;
}
