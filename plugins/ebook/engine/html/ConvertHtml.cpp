#include "ConvertHtml.h"

#include <cstring>

#include "ExtraRecords.h"
#include "HostCalls.h"
#include "HtmlElements.h"
#include "HtmlTokenizer.h"
#include "MemoryStreams.h"
#include "SourceKind.h"
#include "Url.h"

namespace ebook {
namespace {

// What the tokenizer or the writers saw: a cancel, a failure, or nothing.
int DocumentOutcome(const DocumentBuilder& b) {
    if (b.progressResult != 0) return kHtmlCancelled;
    if (b.inputFailed || b.outputFailed) return kHtmlFailed;
    return kHtmlDone;
}

// Without the work list of linked documents: the source alone.
int ConvertSourceAlone(HtmlConversionContext& context, DocumentBuilder& b, const char* sourcePath) {
    HostFile* source = context.openDocument(context.documents, sourcePath, 0);
    if (!source) return kHtmlDone;
    bool converted = false;
    return ConvertOneDocument(context, b, sourcePath, 0, source, -1, converted);
}

struct Streams {
    ScopedFile style, link, document, object;
};

// Reports after a group; false when the host asks to cancel.
bool GroupDone(const HostIoTable& host, std::int32_t percent) { return ReportPercent(host, percent); }

int WriteRecordGroups(HtmlConversionContext& context, DocumentBuilder& b) {
    const HostIoTable& host = *context.host;
    const HtmlSteps& steps = *b.steps;
    RecordStarts starts;
    const RecordSink sink{&host, context.recordDataStream, context.recordOffsetStream, &starts};
    RecordGroupCounts& counts = context.counts;

    if (!FlushStyleEntries(b) || !WriteStyleRecords(sink, b.styleStream, counts.styleRecords)) return kHtmlFailed;
    if (!GroupDone(host, 40)) return kHtmlCancelled;
    if (b.specialCount > 0 && steps.writeSpecialLinkNames && !steps.writeSpecialLinkNames(b, sink, counts))
        return kHtmlFailed;
    if (!GroupDone(host, 50)) return kHtmlCancelled;
    if (steps.writeLinkRecords && !steps.writeLinkRecords(b, sink, counts)) return kHtmlFailed;
    if (!GroupDone(host, 65)) return kHtmlCancelled;
    if (!FlushObjects(b) || !WriteObjectRecords(sink, b.objectStream, counts.objectRecords)) return kHtmlFailed;
    if (!GroupDone(host, 80)) return kHtmlCancelled;
    if (!WritePageBounds(sink, b.objectStream, counts.pageCount, counts.pageBoundRecords)) return kHtmlFailed;
    if (!GroupDone(host, 90)) return kHtmlCancelled;
    if (steps.writeLinkLists && !steps.writeLinkLists(b, sink, counts)) return kHtmlFailed;
    if (!GroupDone(host, 95)) return kHtmlCancelled;
    if (steps.writeImageRecords && !steps.writeImageRecords(b, sink, counts)) return kHtmlFailed;
    if (!starts.Flush(host, sink.offsets)) return kHtmlFailed;
    if (!GroupDone(host, 100)) return kHtmlCancelled;
    return kHtmlDone;
}

int Convert(HtmlConversionContext& context, const char* sourcePath, DocumentBuilder& b, Streams& streams) {
    const HostIoTable& host = *context.host;
    b.progress = &ReportHtmlProgress;
    b.progressUser = const_cast<HostIoTable*>(&host);
    b.styleStream = streams.style.get();
    b.linkStream = streams.link.get();
    b.documentStream = streams.document.get();
    b.objectStream = streams.object.get();
    b.textStream = context.textStream;
    b.options = context.options;
    const HtmlSteps& steps = *b.steps;

    int result = steps.convertLinkedDocuments ? steps.convertLinkedDocuments(context, b, sourcePath)
                                              : ConvertSourceAlone(context, b, sourcePath);
    if (result != kHtmlDone) return result;
    if (steps.convertImageReferences) {
        result = steps.convertImageReferences(context, b);
        if (result != kHtmlDone) return result;
    }
    if (!ReportPercent(host, 10) || !ReportStage(host, kStageExtraRecords)) return kHtmlCancelled;
    if (steps.writeUnresolvedLinksPage && !steps.writeUnresolvedLinksPage(b, context.options.unresolvedLinkDetail))
        return kHtmlFailed;
    // The last of the text; the database is written from the stream.
    if (!FlushOutput(b) || b.outputFailed) return kHtmlFailed;
    if (!ReportPercent(host, 20)) return kHtmlCancelled;
    if (steps.resolveLinks && !steps.resolveLinks(b)) return kHtmlFailed;
    if (!ReportPercent(host, 25)) return kHtmlCancelled;
    return WriteRecordGroups(context, b);
}

}  // namespace

int ReportHtmlProgress(void* user, std::int32_t percent) {
    return ReportPercent(*static_cast<const HostIoTable*>(user), percent) ? 0 : 1;
}

int ConvertOneDocument(HtmlConversionContext& context, DocumentBuilder& b, const char* url, std::uint16_t depth,
                       HostFile* document, std::int32_t entry, bool& converted) {
    const HostIoTable& host = *context.host;
    converted = false;
    struct Closer {
        HtmlConversionContext& context;
        HostFile* file;
        void Close() {
            if (file) context.closeDocument(context.documents, file);
            file = nullptr;
        }
        ~Closer() { Close(); }
    } closer{context, document};

    if (host.progress(host.userData, kStageLinkedDocument, const_cast<char*>(url)) == 0) return kHtmlCancelled;
    // Every page but the source was opened just now for its conversion.
    const bool opened = document != context.documents.source;
    if (!(opened ? BeginOpenedDocument(b, depth, document) : BeginDocument(b, depth, document))) return kHtmlFailed;
    // A page is read from the host once: its kind is told from the bytes the
    // tokenizer then starts from. Should the read fail, the tokenizer meets
    // the failure again itself.
    const std::uint8_t* head = nullptr;
    const std::size_t headLength = ReadInputHead(b, head);
    if (IsUnsupportedBinaryHead(head, headLength)) return kHtmlDone;
    CopyUrl(b.documentUrl, url);
    // Relative links of the document start from its own folder.
    MakeBaseUrl(b.documentUrl, b.baseUrl);
    if (!StartDocumentLinks(b, entry)) return kHtmlFailed;

    const HtmlSteps& steps = *b.steps;
    int result = kHtmlDone;
    if (steps.addImageDocument && ImageTypeOf(head, headLength) != kImageNone) {
        result = steps.addImageDocument(context, b, document);
    } else {
        bool html = IsHtml(b, url);
        ResetInput(b);
        if (html)
            ParseHtml(b);
        else
            ConvertLinkedPlainText(b);
        result = DocumentOutcome(b);
    }
    if (result != kHtmlDone) return result;
    closer.Close();
    converted = true;
    if (!ReportPercent(host, 100)) return kHtmlCancelled;
    return kHtmlDone;
}

int ConvertHtml(HtmlConversionContext& context, const char* sourcePath) {
    if (!ReportStage(*context.host, kStageHtmlStart)) return kHtmlCancelled;
    // Everything below goes through the table that holds the link stream
    // and the work list.
    MemoryStreams memory(*context.host, context.linkStreamMemory);
    struct HostLent {
        HtmlConversionContext& context;
        const HostIoTable* own;
        ~HostLent() { context.host = own; }
    } lent{context, context.host};
    context.host = &memory.table();
    const HostIoTable& host = memory.table();
    // Style entries and objects are only appended, a buffer at a time, and
    // read once at the end: they go to the host's files at once.
    Streams streams{{host, host.temporaryFile(host.userData)},
                    {host, memory.Create()},
                    {host, memory.Create()},
                    {host, host.temporaryFile(host.userData)}};
    if (!streams.style || !streams.link || !streams.document || !streams.object) return kHtmlFailed;
    ScopedBuilder builder(host);
    if (!builder.get() || !InitBuilder(*builder.get(), host, nullptr)) return kHtmlFailed;
    return Convert(context, sourcePath, *builder.get(), streams);
}

}  // namespace ebook
