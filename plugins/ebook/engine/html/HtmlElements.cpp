/*
 * Turns a document into styled text by alternating text runs and tags: the tokenizer fills the
 * text buffer up to the next '<', the run is written in the current style, and the tag then goes
 * to its handler, which may change the state for the runs that follow. Plain text takes a simpler
 * byte loop through the same buffer. The sniffing and title functions scan a bounded number of
 * steps and write no text, but they do move the input position.
 */
#include "HtmlElements.h"

#include <algorithm>
#include <cstring>

#include "ElementHandlers.h"
#include "HostCalls.h"
#include "HtmlConversion.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"
#include "SourceKind.h"

namespace ebook {
namespace {

// A step is one byte that is not white space or, in FindTitle, one whole tag.
constexpr int kSniffSteps = 4096;
constexpr int kTabWidth = 8;

}  // namespace

int ParseHtml(DocumentBuilder& b) { return ParseHtmlBody(b); }

int ParseHtmlBody(DocumentBuilder& b) {
    StyleStack& stack = *b.styles;
    ResetStyleStack(stack);
    // A reference, so a change to the stack's current style shows in the next run written.
    TextStyle& style = stack.current;
    ComputeStyle(stack, style);
    b.lastMarker = style.marker;
    ParseState state;
    for (;;) {
        std::size_t length = 0;
        RunEnd end = state.preformatted ? ReadPreformattedText(b, b.textBuffer, kTextBufferSize, length)
                                        : ReadText(b, b.spaceFlag, b.textBuffer, kTextBufferSize, length);
        // The last run has no tag after it, so it is handed over here, or dropped as length 0
        // inside skipped content.
        if (end == RunEnd::kEnd) {
            FinishDocumentText(b, style, state.skipping ? 0 : length);
            return 1;
        }
        if (length > 0 && !state.skipping && !(EmitStyle(b, style) && AppendText(b, length))) {
            FinishDocumentText(b, style, 0);
            return 1;
        }
        // The buffer filled before a tag came: the same run goes on, and b.spaceFlag keeps a space
        // at the seam from doubling.
        if (end != RunEnd::kTag) continue;
        ReadTag(b);
        bool isEnd = false;
        int id = LookupTag(b.tagName, isEnd);
        if (length > 0 && id != kTagLi) ClearItemMarker(stack);
        if (HandleTag(b, state, id, isEnd) == After::kDocumentEnded) return 1;
    }
}

int ConvertLinkedPlainText(DocumentBuilder& b) {
    StyleStack& stack = *b.styles;
    ResetStyleStack(stack);
    TextStyle& style = stack.current;
    ComputeStyle(stack, style);
    std::size_t n = 0;
    // Empties the buffer as soon as it fills, so n is below kTextBufferSize at each write.
    auto store = [&](std::uint8_t c) {
        b.textBuffer[n++] = c;
        if (n == kTextBufferSize) {
            EmitStyle(b, style);
            AppendText(b, n);
            n = 0;
        }
    };
    // The first break byte of a run decides which one counts: "\r\n\r\n" gives two newlines, as
    // "\n\n" does.
    int breakKind = 0;
    for (int c = NextInputByte(b); c >= 0; c = NextInputByte(b)) {
        if (c == '\r' || c == '\n') {
            if (breakKind == 0) breakKind = c;
            if (c == breakKind) store('\n');
            continue;
        }
        breakKind = 0;
        if (c == '\t') {
            for (int i = 0; i < kTabWidth; ++i) store(' ');
        } else if (c != 0) {
            store(static_cast<std::uint8_t>(c));
        }
    }
    FinishDocumentText(b, style, n);
    return 1;
}

bool IsHtml(DocumentBuilder& b, const char* path) {
    if (HasTextExtension(path)) return false;
    bool open = false;
    for (int i = 0; i < kSniffSteps; ++i) {
        int c = SkipInputSpace(b);
        if (c < 0) return false;
        if (c == '<')
            open = true;
        else if (c == '>' && open)
            return true;
    }
    return false;
}

int SniffHtmlFile(const HostIoTable& host, const char* path, HostFile* input) {
    ScopedBuilder builder(host);
    if (!builder.get() || !InitBuilder(*builder.get(), host, input)) return kSniffFailed;
    ResetInput(*builder.get());
    bool html = IsHtml(*builder.get(), path);
    // A failed read looks like the end of input to IsHtml, so the flag is what tells it from a
    // plain "not HTML".
    return builder.get()->inputFailed ? kSniffFailed : html ? kIsHtml : kNotHtml;
}

bool IsHtmlFile(const HostIoTable& host, const char* path, HostFile* input) {
    return SniffHtmlFile(host, path, input) == kIsHtml;
}

int FindTitle(DocumentBuilder& b, char* name, std::size_t max) {
    if (name) name[0] = 0;
    for (int i = 0; i < kSniffSteps; ++i) {
        int c = SkipInputSpace(b);
        if (c < 0) return 0;
        if (c != '<') continue;
        ReadTag(b);
        bool isEnd = false;
        int id = LookupTag(b.tagName, isEnd);
        if (id == kTagHead && isEnd) return 1;
        if (id != kTagTitle || isEnd) continue;
        if (name) {
            // Starting as if after a space drops leading blanks; runs collapse to one space, so
            // one trim at the end is enough.
            std::int32_t spaceFlag = 1;
            std::size_t got = 0;
            ReadText(b, spaceFlag, reinterpret_cast<std::uint8_t*>(b.title), kMaxTitleRun, got);
            if (got > 0 && b.title[got - 1] == ' ') --got;
            std::size_t n = std::min(got, max);
            std::memcpy(name, b.title, n);
            name[n] = 0;
        }
        return 1;
    }
    return 0;
}

int GetHtmlTitle(const HostIoTable& host, const char* path, char* name, std::size_t max) {
    if (name) name[0] = 0;
    ScopedFile file(host, host.open(host.userData, path, kOpenRead));
    if (!file) return 0;
    ScopedBuilder builder(host);
    if (!builder.get() || !InitBuilder(*builder.get(), host, file.get())) return 0;
    return FindTitle(*builder.get(), name, max);
}

}  // namespace ebook
