/*
 * Runs an HTML snippet through the real parser on an in-memory host and turns the streams it wrote
 * into vectors that tests can inspect. ParseSnippet connects the temporary streams to a builder,
 * parses, flushes, and reads the streams back once the builder is gone. StyleAt then answers
 * questions about the collected style changes.
 */
#include "HtmlFixture.h"

#include "HostCalls.h"
#include "HtmlElements.h"
#include "HtmlTokenizer.h"
#include "palmdb/ByteOrder.h"

namespace ebook::test {

std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

namespace {

Bytes StreamBytes(const HostIoTable& host, HostFile* file) {
    std::int32_t length = SeekToEnd(host, file);
    // An empty or failed stream gives an empty vector, and the read is skipped for it.
    Bytes bytes(static_cast<std::size_t>(length > 0 ? length : 0));
    if (!bytes.empty()) ReadAt(host, file, 0, bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

ParsedHtml ParseSnippet(const std::string& html, const OptionBlock& options, const HtmlSteps* steps) {
    TestHost host;
    const HostIoTable& t = host.table();
    host.PutFile("mem:page.htm", Bytes(html.begin(), html.end()));
    ScopedFile input(t, t.open(t.userData, "mem:page.htm", kOpenRead));
    ScopedFile text(t, t.temporaryFile(t.userData));
    ScopedFile styles(t, t.temporaryFile(t.userData));
    ScopedFile objects(t, t.temporaryFile(t.userData));
    ScopedFile documents(t, t.temporaryFile(t.userData));
    ParsedHtml parsed;
    {
        ScopedBuilder builder(t);
        DocumentBuilder& b = *builder.get();
        InitBuilder(b, t, nullptr);
        // This follows InitBuilder, so a null argument leaves the steps that InitBuilder set up.
        if (steps) b.steps = steps;
        b.textStream = text.get();
        b.styleStream = styles.get();
        b.objectStream = objects.get();
        b.documentStream = documents.get();
        b.options = options;
        BeginDocument(b, 0, input.get());
        ResetInput(b);
        ParseHtml(b);
        // Text, style entries and objects wait in the builder until someone reads them.
        FlushOutput(b);
        FlushStyleEntries(b);
        FlushObjects(b);
        parsed.outputFailed = b.outputFailed;
        parsed.inputFailed = b.inputFailed;
    }
    parsed.text = TextOf(StreamBytes(t, text.get()));
    parsed.documentStream = StreamBytes(t, documents.get());
    Bytes styleBytes = StreamBytes(t, styles.get());
    // Style entries have a fixed size: a little-endian text offset, then the style from byte 4. An
    // incomplete entry at the end is ignored.
    for (std::size_t at = 0; at + kStyleEntrySize <= styleBytes.size(); at += kStyleEntrySize)
        parsed.styles.push_back({palmdb::GetU32LE(&styleBytes[at]), DecodeStyle(&styleBytes[at + 4])});
    Bytes objectBytes = StreamBytes(t, objects.get());
    for (std::size_t at = 0; at + kObjectEntrySize <= objectBytes.size();) {
        DocumentObject object = DecodeObject(&objectBytes[at]);
        parsed.objects.push_back(object);
        // An image reference is followed by its URL, so a 10-byte URL moves the next entry 10
        // bytes further. Without this step URL bytes would be decoded as an object.
        at += kObjectEntrySize + (object.kind == kObjectImageRef ? object.sourceLength : 0);
    }
    return parsed;
}

// The last matching entry wins, also among changes at the same offset. Before the first change the
// result is a default TextStyle.
TextStyle StyleAt(const ParsedHtml& parsed, std::uint32_t offset) {
    TextStyle style;
    for (const StyleChange& change : parsed.styles)
        if (change.offset <= offset) style = change.style;
    return style;
}

}  // namespace ebook::test
