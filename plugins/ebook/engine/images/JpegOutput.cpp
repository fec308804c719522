#include <cstring>

#include "AreaSums.h"
#include "InverseDct.h"
#include "JpegDecoder.h"
#include "JpegDecoderState.h"

namespace ebook::jpeg {
namespace {

constexpr std::uint64_t kLowTermsPerKeptPixel = 32;

}  // namespace

void JpegDecoder::PutBlock(const std::int16_t* coefficients, const FrameComponent& c, std::uint32_t bx, std::uint32_t by,
                           const std::uint8_t* ready) {
    const std::uint32_t x0 = 8 * bx, y0 = 8 * by;
    const std::uint32_t right = c.sampleWidth < width ? c.sampleWidth : width;
    const std::uint32_t bottom = c.sampleHeight < height ? c.sampleHeight : height;
    if (x0 >= right || y0 >= bottom) return;
    const std::uint32_t columns = right - x0 < 8 ? right - x0 : 8;
    const std::uint32_t rows = bottom - y0 < 8 ? bottom - y0 : 8;
    const std::uint16_t* table = quantization[c.quantization];
    std::uint8_t* target = nullptr;
    std::uint32_t stride = width;
    if (band.samples) {
        target = band.samples + (y0 - band.top) * band.stride + x0;
        stride = band.stride;
    } else if (output->pixels) {
        target = static_cast<std::uint8_t*>(output->pixels) + y0 * width + x0;
    }
    const auto transform = [&](std::uint8_t* to, std::uint32_t toStride) {
        if (!ready) {
            InverseDct(coefficients, table, to, toStride);
            return;
        }
        for (int y = 0; y < 8; ++y) std::memcpy(to + y * toStride, ready + 8 * y, 8);
    };
    if (target && columns == 8 && rows == 8) {
        transform(target, stride);
        return;
    }
    std::uint8_t samples[64];
    transform(samples, 8);
    if (!target && output->keptWidth) {
        AddBlockToAreaSums(*output, x0, y0, columns, rows, samples, 8);
        return;
    }
    for (std::uint32_t y = 0; y < rows; ++y) {
        if (target) {
            std::memcpy(target + y * stride, samples + 8 * y, columns);
        } else {
            for (std::uint32_t x = 0; x < columns; ++x) SetPixelAt(*output, width, x0 + x, y0 + y, samples[8 * y + x]);
        }
    }
}

bool JpegDecoder::CreateBand(GrayRowSink& sink) {
    const FrameComponent& c = components[keptIndex];
    band = RowBand{};
    band.rows = 8 * static_cast<std::uint32_t>(scanCount == 1 ? 1 : c.v);
    band.stride = width;
    const std::uint32_t bytes = band.stride * band.rows;
    const HostIoTable& host = *context.host;
    band.samples = static_cast<std::uint8_t*>(host.allocate(host.userData, bytes ? bytes : 1));
    if (!band.samples) return false;
    std::memset(band.samples, 0, bytes);
    band.sink = &sink;
    return true;
}

bool JpegDecoder::MoveBandTo(std::uint32_t top) {
    const std::uint32_t end = top < height ? top : height;
    while (band.top < end) {
        const std::uint32_t count = height - band.top < band.rows ? height - band.top : band.rows;
        if (!band.sink->Rows(band.samples, count, band.stride)) return false;
        std::memset(band.samples, 0, static_cast<std::size_t>(band.stride) * band.rows);
        band.top += band.rows;
    }
    return true;
}

void JpegDecoder::PutFlatBlock(std::int32_t dc, const FrameComponent& c, std::uint32_t bx, std::uint32_t by) {
    const std::uint32_t right = c.sampleWidth < width ? c.sampleWidth : width;
    const std::uint32_t bottom = c.sampleHeight < height ? c.sampleHeight : height;
    const std::uint32_t x0 = 8 * bx, y0 = 8 * by;
    if (x0 >= right || y0 >= bottom) return;
    const std::uint8_t value = FlatBlockSample(static_cast<std::int16_t>(dc), quantization[c.quantization][0]);
    AddRectToAreaSums(*output, x0, y0, right - x0 < 8 ? right - x0 : 8, bottom - y0 < 8 ? bottom - y0 : 8, value);
}

bool JpegDecoder::CreateKeptStore() {
    // The limits of a whole-image plane of 16-bit values hold, wherever the
    // values end up.
    const std::uint32_t planeWidth = (width + 7) & ~7u, planeHeight = (height + 7) & ~7u;
    if (planeWidth > kMaxWideStoreSide || planeHeight > kMaxWideStoreSide) return false;
    kept.blocksAcross = planeWidth / 8;
    kept.blocksDown = planeHeight / 8;
    const FrameComponent& c = components[keptIndex];
    if (output->keptWidth == 0) {
        if (output->pixels && c.sampleWidth >= width && c.sampleHeight >= height && kept.blocksDown >= 4) {
            kept.shared = static_cast<std::int16_t*>(output->pixels);
            kept.sharedBegin = 1;
            kept.sharedEnd = kept.blocksDown / 2;
        }
        const std::uint32_t storeRows = kept.blocksDown - (kept.sharedEnd - kept.sharedBegin);
        return CreateWidePixelStore(context, kept.store, planeWidth, 8 * storeRows);
    }
    // A progressive file and its baseline twin give the same kept image
    // wherever the values fit in memory beside the kept image's sums and
    // the other components' nonzero bits, all within what one store may
    // hold; only a plane that would go through the temporary file, some 30
    // megapixels or more, is worth trading for less.
    std::uint64_t besides = std::uint64_t{8} * output->keptWidth * output->keptHeight;
    for (int i = 0; i < componentCount; ++i)
        if (i != keptIndex) besides += std::uint64_t{8} * components[i].blocksWide * components[i].blocksHigh;
    if (CreateWideMemoryStore(context, kept.store, planeWidth, planeHeight, besides)) return true;
    kept.lowTermsOnly = 8ull * output->keptWidth <= width && 8ull * output->keptHeight <= height;
    if (!kept.lowTermsOnly) return CreateWidePixelStore(context, kept.store, planeWidth, planeHeight);
    // The finer a kept pixel is beside a block, the more of the block's
    // detail decides which side of a kept pixel's edge its light lies on.
    // Terms in proportion to the kept pixels hold the store to the kept
    // size (32 MB at the record limit's 512,000 pixels); the two slowest
    // changes, across and down, are always kept.
    const std::uint64_t terms = kLowTermsPerKeptPixel * output->keptWidth * output->keptHeight /
                                (static_cast<std::uint64_t>(kept.blocksAcross) * kept.blocksDown);
    kept.lowAcTermCount = static_cast<std::uint32_t>(terms < 2 ? 2 : terms > 63 ? 63 : terms);
    return CreateWidePixelStore(context, kept.store, kept.blocksAcross, kept.blocksDown);
}

void JpegDecoder::PutPlane() {
    const FrameComponent& c = components[keptIndex];
    std::int16_t lowTerms[64] = {};
    for (std::uint32_t by = 0; by < kept.blocksDown && !StoresFailed(); ++by) {
        if (!ChargeImageWork(context, kBlockWork * kept.blocksAcross)) return;
        for (std::uint32_t bx = 0; bx < kept.blocksAcross; ++bx) {
            if (kept.lowTermsOnly) {
                // The picture the low terms alone give, as a block whose
                // other terms are all zero.
                lowTerms[0] = static_cast<std::int16_t>(kept.Dc(bx, by));
                std::uint32_t anyAc = 0;
                if (kept.lowAcTerms.cache) {
                    const std::uint32_t index = kept.LowAcIndex(bx, by);
                    for (std::uint32_t slot = 0; slot < kept.lowAcTermCount; ++slot) {
                        const std::int32_t term = GetPixelAt(kept.lowAcTerms, index + slot);
                        lowTerms[kZigzag[slot + 1]] = static_cast<std::int16_t>(term);
                        anyAc |= static_cast<std::uint32_t>(term);
                    }
                }
                if (anyAc != 0)
                    PutBlock(lowTerms, c, bx, by);
                else
                    PutFlatBlock(lowTerms[0], c, bx, by);
                continue;
            }
            const KeptBlock block(kept, bx, by);
            PutBlock(block.Values(), c, bx, by);
        }
    }
}

int KeptComponent(const JpegDecoder& d) {
    if (d.progressive) {
        for (int i = 0; i < d.componentCount; ++i)
            if (d.components[i].id == 1) return i;
        return 0;
    }
    for (int i = 0; i < d.scanCount; ++i)
        if (d.scanComponents[i]->id == 1) return static_cast<int>(d.scanComponents[i] - d.components);
    return static_cast<int>(d.scanComponents[0] - d.components);
}

}  // namespace ebook::jpeg
