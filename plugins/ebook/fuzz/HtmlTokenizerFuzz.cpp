// Arbitrary bytes through the tokenizer's readers: text runs, tags,
// comments, skipped content and attribute text inserted back.
#include <cstring>

#include "FuzzHost.h"
#include "HostCalls.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ebook;
    if (size > fuzz::kMaxInput) return 0;
    test::TestHost host;
    const HostIoTable& t = host.table();
    host.PutFile("mem:in", test::Bytes(data, data + size));
    ScopedFile input(t, t.open(t.userData, "mem:in", kOpenRead));
    ScopedFile text(t, t.temporaryFile(t.userData));
    ScopedBuilder builder(t);
    DocumentBuilder& b = *builder.get();
    InitBuilder(b, t, input.get());
    b.textStream = text.get();
    bool preformatted = false;
    // The step limit ends the run even if text put back by InsertText keeps the input from
    // reaching its end.
    for (int steps = 0; steps < 100000; ++steps) {
        std::size_t n = 0;
        RunEnd end = preformatted ? ReadPreformattedText(b, b.textBuffer, 97, n)
                                  : ReadText(b, b.spaceFlag, b.textBuffer, kTextBufferSize, n);
        if (end == RunEnd::kEnd) break;
        if (end != RunEnd::kTag) continue;
        // On steps 3, 10, 17 and so on the end tag matcher goes first; when it matches, ReadTag is
        // skipped for that step.
        if (steps % 7 == 3 && MatchEndTag(b, steps % kTagCount)) continue;
        ReadTag(b);
        bool isEnd = false;
        int id = LookupTag(b.tagName, isEnd);
        // Just the pre tag switches readers: its start tag selects the preformatted one, its end
        // tag the ordinary one, and other tags keep the current mode.
        preformatted = id == kTagPre ? !isEnd : preformatted;
        for (int i = 0; i < b.attributeCount; ++i) {
            const std::size_t length = std::strlen(b.attributes[i].value);
            // The stored length must agree with the terminator, so a zero byte inside a value
            // traps as well as an overlong one.
            if (length > kAttributeStoreSize || length != b.attributes[i].valueLength) __builtin_trap();
            if (i == 0) InsertText(b, b.attributes[i].value);
        }
        GetAlignAttribute(b);
        ParseListType(b.tagName);
    }
    FlushOutput(b);
    return 0;
}
