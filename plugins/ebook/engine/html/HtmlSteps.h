#pragma once
// The steps of the HTML conversion that belong to hyperlinks and images.
// The element handlers and ConvertHtml call them through this one table;
// a null step is skipped: its element keeps its own text and style effect,
// its record group stays empty (0 records) and every progress report is
// still made. Each step returns true (or kHtmlDone) on success; a false
// result or kHtmlFailed ends the conversion with kHtmlFailed, kHtmlCancelled
// with kHtmlCancelled, unless a step says otherwise below.
//
// What each step receives and must do:
//
// Hyperlinks
// - recordAnchorAndLink(b): an A start tag has been read; its attributes are
//   in b (GetAttribute, or b.attributeCount / b.attributes in order). The
//   handler has already removed the link underline and pushed it again when
//   HREF is present. Close an open link (finishLink), open the HREF link
//   (b.linkUrl, b.linkStart = text offset + pending breaks), record a NAME
//   as pending anchor (b.pendingAnchorOffset / b.pendingAnchorPosition, an
//   AnchorEntry in b.documentStream). EmitStyle moves the pending anchor and
//   the open link's start past the breaks it writes (MoveAnchor).
// - finishLink(b): an A end tag (after the underline was removed): close
//   the open link, if any, and append its LinkEntry to b.linkStream.
// - setBase(b): a BASE tag (start or end); its HREF is among b's attributes.
// - addListLink(b, flag, href): one A HREF inside X-LEAFTON TYPE=GLOBAL
//   (flag 4) or DOCUMENT (flag 8); count it (b.globalCount or
//   b.documentListCount) and add the list LinkEntry. The handler reads and
//   drops the element's content itself.
// - addFrame(b, src) -> the DocumentEntry position added or found for one
//   FRAME SRC of a FRAMESET document, or -1 when it is skipped.
// - setFrameRedirect(b, firstFrameEntry): at the end of a FRAMESET document
//   (-1 when it had no frame). The handler reads the rest of the document.
// - savedFrom(b, comment): a comment whose text begins "saved from url=";
//   set b.savedFromUrl (a host allocation; free the previous one).
// - convertLinkedDocuments(context, b, sourcePath) -> HtmlResult: the work
//   list. Null: the source alone is converted. Per document it may call
//   ConvertOneDocument, which does the open document's conversion.
// - writeUnresolvedLinksPage(b, detail): after the image pass.
// - resolveLinks(b): after the unresolved-links page.
// - writeSpecialLinkNames, writeLinkRecords, writeLinkLists(b, sink, counts):
//   register their records in sink (RegisterRecord) and set their fields of
//   counts (specialNameRecords; linkRecords; globalListPresent and
//   documentListPresent). writeSpecialLinkNames is called only when
//   b.specialCount is above 0.
//
// Images
// - addImageReference(b, src, alignment, border) -> false when the element
//   ends there (SRC not resolvable, so its ALT text is not inserted either):
//   an IMG or IMAGE with SRC while IncludeImages is on. Alignment 0 left,
//   1 right, 2 centre; border 0-3. Emit the style, break the line, add the
//   kind-3 object (AddImageRefEntry), set b.lastImageTextOffset, AddLineBreak.
//   The ALT text (IncludeAltText) is inserted by the handler afterwards.
// - addImageDocument(context, b, file) -> HtmlResult: a linked document that
//   SniffImageType recognises, as its own page; called by ConvertOneDocument.
// - convertImageReferences(context, b) -> HtmlResult: the image pass, after
//   every document.
// - writeImageRecords(b, sink, counts): the image records; sets
//   counts.imageRecords. The object records (WriteObjectRecords) already
//   write the image entries of kind-3 objects that have a bitmap.
#include <cstdint>

namespace ebook {

struct DocumentBuilder;
struct HtmlConversionContext;
struct HostFile;
struct RecordGroupCounts;
struct RecordSink;

struct HtmlSteps {
    bool (*recordAnchorAndLink)(DocumentBuilder& b);
    bool (*finishLink)(DocumentBuilder& b);
    void (*setBase)(DocumentBuilder& b);
    bool (*addListLink)(DocumentBuilder& b, int flag, const char* href);
    std::int32_t (*addFrame)(DocumentBuilder& b, const char* src);
    bool (*setFrameRedirect)(DocumentBuilder& b, std::int32_t firstFrameEntry);
    bool (*savedFrom)(DocumentBuilder& b, const char* comment);
    int (*convertLinkedDocuments)(HtmlConversionContext& context, DocumentBuilder& b, const char* sourcePath);
    bool (*writeUnresolvedLinksPage)(DocumentBuilder& b, std::int32_t detail);
    bool (*resolveLinks)(DocumentBuilder& b);
    bool (*writeSpecialLinkNames)(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts);
    bool (*writeLinkRecords)(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts);
    bool (*writeLinkLists)(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts);

    bool (*addImageReference)(DocumentBuilder& b, const char* src, int alignment, int border);
    int (*addImageDocument)(HtmlConversionContext& context, DocumentBuilder& b, HostFile* file);
    int (*convertImageReferences)(HtmlConversionContext& context, DocumentBuilder& b);
    bool (*writeImageRecords)(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts);
};

// The steps built into this engine.
const HtmlSteps& BuiltInHtmlSteps();

}  // namespace ebook
