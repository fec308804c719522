// Arbitrary bytes as the style and object streams of the record writers.
#include <vector>

#include "DocumentBuilder.h"
#include "ExtraRecords.h"
#include "FuzzHost.h"
#include "HostCalls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ebook;
    if (size > fuzz::kMaxInput) return 0;
    test::TestHost host;
    const HostIoTable& t = host.table();
    ScopedFile stream(t, t.temporaryFile(t.userData));
    ScopedFile records(t, t.temporaryFile(t.userData));
    ScopedFile offsets(t, t.temporaryFile(t.userData));
    // The builder never writes a text offset past the converted text; an
    // arbitrary 32-bit one would have the style writer emit up to 65,536
    // runs per entry and the target crawl. Offsets below 1 MiB still span
    // many runs.
    std::vector<std::uint8_t> bytes(data, data + size);
    for (std::size_t at = 0; at + 4 <= size; at += kStyleEntrySize) {
        bytes[at + 2] &= 0x0F;
        bytes[at + 3] = 0;
    }
    WriteAll(t, stream.get(), bytes.data(), bytes.size());
    const RecordSink sink{&t, records.get(), offsets.get()};
    std::uint32_t count = 0, pages = 0;
    WriteStyleRecords(sink, stream.get(), count);
    WriteObjectRecords(sink, stream.get(), count);
    WritePageBounds(sink, stream.get(), pages, count);
    return 0;
}
