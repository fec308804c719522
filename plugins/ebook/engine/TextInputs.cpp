/*
 * Feeds a plain-text source through the text preprocessor, and separately copies a database file
 * byte for byte. Both functions measure the source by seeking to its end, rewind it, and then read
 * exact blocks until that length is used up, so a short read counts as a failure. The text path
 * also reports progress and can be cancelled between blocks.
 */
#include <algorithm>

#include "ConvertDocument.h"
#include "HostCalls.h"
#include "PreprocessText.h"

namespace ebook {

int ConvertPlainText(const ConversionRequest& request, HostFile* source, HostFile* textStream) {
    const HostIoTable& host = *request.host;
    std::int32_t length = SeekToEnd(host, source);
    if (length < 0 || !SeekTo(host, source, 0)) return kEngineTextInputFailed;
    PreprocessState state;
    InitPreprocessState(state, host, textStream, TextOptionsOf(request.options), nullptr);
    // The source is read in large blocks, since every host read may be a
    // call into the operating system; progress still moves every 4 KiB.
    constexpr std::int32_t kReportStep = 4096;
    std::uint8_t chunk[8 * kReportStep];
    std::int32_t reported = 0;
    for (std::int32_t done = 0; done < length;) {
        std::int32_t want = std::min<std::int32_t>(sizeof chunk, length - done);
        if (!ReadExact(host, source, chunk, static_cast<std::size_t>(want)) ||
            !PreprocessText(state, chunk, static_cast<std::size_t>(want)))
            return kEngineTextInputFailed;
        done += want;
        // Progress catches up after each block: a 10000-byte source is read at once and reported
        // as 4096, 8192 and 10000 bytes, giving 40, 81 and 100 percent. The product is 64-bit
        // because reported * 100 would overflow 32 bits beyond about 21 MB.
        while (reported < done) {
            reported = std::min(reported + kReportStep, done);
            if (!ReportPercent(host, static_cast<std::int32_t>(std::int64_t{reported} * 100 / length)))
                return kEngineCancelled;
        }
    }
    return kEngineSuccess;
}

int CopyDatabase(const HostIoTable& host, HostFile* source, HostFile* destination) {
    std::int32_t length = SeekToEnd(host, source);
    if (length < 0 || !SeekTo(host, source, 0)) return kEngineConversionFailed;
    std::uint8_t block[512];
    for (std::int32_t done = 0; done < length;) {
        std::int32_t want = std::min<std::int32_t>(sizeof block, length - done);
        if (!ReadExact(host, source, block, static_cast<std::size_t>(want)) ||
            !WriteAll(host, destination, block, static_cast<std::size_t>(want)))
            return kEngineConversionFailed;
        done += want;
    }
    return kEngineSuccess;
}

}  // namespace ebook
