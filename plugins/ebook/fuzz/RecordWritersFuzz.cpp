// Arbitrary bytes as the style and object streams of the record writers.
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
    WriteAll(t, stream.get(), data, size);
    const RecordSink sink{&t, records.get(), offsets.get()};
    std::uint32_t count = 0, pages = 0;
    WriteStyleRecords(sink, stream.get(), count);
    WriteObjectRecords(sink, stream.get(), count);
    WritePageBounds(sink, stream.get(), pages, count);
    return 0;
}
