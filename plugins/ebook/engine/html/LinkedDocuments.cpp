// The hyperlink steps of the HTML conversion: the work list of linked
// documents, the A, BASE, FRAME, X-LEAFTON and "saved from url=" recording,
// the unresolved-links page, resolution and the link record groups.
#include "LinkedDocuments.h"

#include <cstdio>
#include <cstring>

#include "ConvertHtml.h"
#include "ExtraRecords.h"
#include "HostCalls.h"
#include "HtmlTokenizer.h"
#include "HtmlVocabulary.h"
#include "LinkRecords.h"
#include "LinkResolution.h"
#include "StyleStack.h"
#include "Url.h"

namespace ebook {
namespace {

constexpr char kUnresolvedHeading[] = "Unresolved Links";
constexpr char kUnresolvedNote[] =
    "Note: The hyperlink does not resolve to any location in this document either because the depth of the link "
    "was greater than the maximum specified for conversion or because the hyperlink in the source document was "
    "broken.";

// The pending buffers are copied as pointers, so a store must be made while IndexLent has them
// set; one made earlier would hold null buffers.
LinkStore StoreOf(const DocumentBuilder& b) {
    return {b.host, b.documentStream, b.linkStream, b.pendingLinks, b.pendingAnchors};
}

// The builder keeps the work list's bookkeeping in its own fields.
class WorkListOf {
public:
    explicit WorkListOf(DocumentBuilder& b) : b_(b) {
        list_.lastEntry = b.lastDocumentEntry;
        list_.entryCount = b.documentEntryCount;
        list_.specialCount = b.specialCount;
        list_.index = b.documentIndex;
    }
    // Writes the counters back, so a change made directly to the builder's fields while this
    // object lives is lost. Two of them must not overlap for the same reason: the one destroyed
    // last would overwrite the other's entries.
    ~WorkListOf() {
        b_.lastDocumentEntry = list_.lastEntry;
        b_.documentEntryCount = list_.entryCount;
        b_.specialCount = list_.specialCount;
    }
    WorkListState& get() { return list_; }

private:
    DocumentBuilder& b_;
    WorkListState list_;
};

void FreeSavedFrom(DocumentBuilder& b) {
    if (b.savedFromUrl) b.host->free(b.host->userData, b.savedFromUrl);
    b.savedFromUrl = nullptr;
}

// A link's absolute address and fragment, with their lengths; false when
// the link is dropped. The fragment stands in `address` after the address's
// NUL, or in `fragment`.
struct LinkTargetText {
    char address[kUrlSize];
    char fragment[kUrlSize];
    // Points into this same object, so a copied LinkTargetText would still refer to the original's
    // buffers. It is therefore handed on by reference.
    const char* fragmentAt = fragment;
    std::size_t addressLength = 0;
    std::size_t fragmentLength = 0;
};

// An href such as "#top" bypasses resolution against the base: the address is the document's own
// URL and the fragment is "top", length 3. Other hrefs are resolved first and then cut at the
// first '#'. With the '#' at index 14, addressLength is 14 and the fragment starts at index 15.
bool LinkTarget(const DocumentBuilder& b, const char* href, LinkTargetText& t) {
    if (href[0] == '#') {
        const std::size_t length = std::strlen(href + 1);
        if (length >= kUrlSize) return false;
        t.addressLength = CopyUrl(t.address, b.documentUrl);
        std::memcpy(t.fragment, href + 1, length + 1);
        t.fragmentAt = t.fragment;
        t.fragmentLength = length;
        return true;
    }
    if (!ResolveLinkUrl(b.baseUrl, href, t.address)) return false;
    // The address fits the buffer: neither part can be too long.
    if (char* hash = std::strchr(t.address, '#')) {
        *hash = '\0';
        t.addressLength = static_cast<std::size_t>(hash - t.address);
        t.fragmentAt = hash + 1;
        t.fragmentLength = std::strlen(hash + 1);
    } else {
        t.addressLength = std::strlen(t.address);
        t.fragment[0] = '\0';
        t.fragmentAt = t.fragment;
        t.fragmentLength = 0;
    }
    return true;
}

// Links inside documents deeper than a link entry can say are not recorded.
bool AddLink(DocumentBuilder& b, std::uint32_t start, std::uint32_t end, std::uint8_t flags,
             const LinkTargetText& t) {
    // A link left out here still returns true, because false stops the conversion. linkCount stays
    // as it was, so it keeps matching the entries that were really added.
    if (b.documentDepth > kMaxLinkDepth) return true;
    if (!AddLinkEntry(StoreOf(b), static_cast<std::uint8_t>(b.documentDepth), start, end, flags, t.address,
                      t.addressLength, t.fragmentAt, t.fragmentLength))
        return false;
    ++b.linkCount;
    return true;
}

// Apart from FinishLinkStep: most A end tags close no link, and this one's
// buffers make a large frame.
[[gnu::noinline]] bool FinishOpenLink(DocumentBuilder& b) {
    // Only reached with linkStart other than -1. For an image alone at offset 120, start and end
    // are both 120 and end becomes 121, so the link does not cover an empty range.
    const std::uint32_t start = static_cast<std::uint32_t>(b.linkStart);
    std::uint32_t end = b.textOffset;
    // A linked image with no text of its own is covered by one character.
    if (end == start && b.linkStart == b.lastImageTextOffset) ++end;
    // Cleared before the target is worked out, so that a link which is then dropped is closed as
    // well and a second end tag finds nothing open.
    b.linkStart = -1;
    LinkTargetText target;
    if (!LinkTarget(b, b.linkUrl, target)) return true;
    if (b.linkUrl[0] != '#' && b.savedFromUrl && std::strcmp(b.savedFromUrl, target.address) == 0)
        target.addressLength = CopyUrl(target.address, b.documentUrl);
    return AddLink(b, start, end, 0, target);
}

// With no link open there is nothing to do, and a stray end tag counts as success.
bool FinishLinkStep(DocumentBuilder& b) { return b.linkStart == -1 || FinishOpenLink(b); }

bool RecordAnchorAndLinkStep(DocumentBuilder& b) {
    // Breaks still waiting will be written before the next text, so they are counted in: at offset
    // 500 with 2 pending breaks, the link or anchor begins at 502.
    const std::uint32_t here = b.textOffset + static_cast<std::uint32_t>(b.pendingBreaks);
    const AttributePair* name = nullptr;
    for (std::int32_t i = 0; i < b.attributeCount; ++i) {
        const AttributePair& attribute = b.attributes[i];
        if (attribute.id == kAttrHref) {
            // The open link must be recorded before linkUrl and linkStart are overwritten. An A
            // that has only a NAME does not come here and leaves the open link running.
            if (!FinishLinkStep(b)) return false;
            const std::size_t length = attribute.valueLength;
            // A link cut short would lead somewhere else: it is dropped.
            if (length >= kUrlSize) continue;
            std::memcpy(b.linkUrl, attribute.value, length + 1);
            b.linkStart = static_cast<std::int32_t>(here);
        } else if (attribute.id == kAttrName) {
            // A NAME of nothing but white space makes no anchor. The first NAME with another
            // character is kept, since the loop does not run again once `name` is set.
            for (const char* p = attribute.value; *p && !name; ++p)
                if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f') name = &attribute;
            if (name) b.pendingAnchorOffset = static_cast<std::int32_t>(here);
        }
    }
    if (!name) return true;
    std::int32_t position = 0;
    if (!AddAnchorEntry(StoreOf(b), here, name->value, name->valueLength, position)) return false;
    b.pendingAnchorPosition = position;
    ++b.anchorCount;
    return true;
}

// Relative HREFs are passed over, and the first other one decides. The new base is built in a
// local buffer, so when MakeBaseElementUrl fails the old base stays in force.
void SetBaseStep(DocumentBuilder& b) {
    for (std::int32_t i = 0; i < b.attributeCount; ++i) {
        const AttributePair& attribute = b.attributes[i];
        if (attribute.id != kAttrHref || ClassifyUrl(attribute.value) == kUrlRelative) continue;
        char base[kUrlSize];
        if (MakeBaseElementUrl(attribute.value, base)) std::memcpy(b.baseUrl, base, std::strlen(base) + 1);
        return;
    }
}

bool AddListLinkStep(DocumentBuilder& b, int flag, const char* href) {
    if (flag == kLinkGlobalList)
        ++b.globalCount;
    else
        ++b.documentListCount;
    LinkTargetText target;
    if (!LinkTarget(b, href, target)) return true;
    // A list link covers no text, so both offsets are 0 and the flag says which list it belongs
    // to.
    return AddLink(b, 0, 0, static_cast<std::uint8_t>(flag), target);
}

// Returns the frame's work list entry, or kNoEntry when the frame cannot be followed. The fragment
// is split off because an entry stands for a whole document. A frame gets the depth of its
// frameset and not one more: frames of a document at depth 2 are also at depth 2, and an entry
// already known from a deeper link is brought up to that depth.
std::int32_t AddFrameStep(DocumentBuilder& b, const char* src) {
    char url[kUrlSize], address[kUrlSize], fragment[kUrlSize];
    if (!ResolveLinkUrl(b.baseUrl, src, url) || !SplitFragment(url, address, fragment)) return kNoEntry;
    const LinkStore store = StoreOf(b);
    WorkListOf list(b);
    std::int32_t entry = kNoEntry;
    if (!FindDocumentEntry(store, list.get(), address, entry)) return kNoEntry;
    // A frameset that names itself would be its own first frame, for ever.
    if (entry == b.currentDocumentEntry && entry != kNoEntry) return kNoEntry;
    if (entry != kNoEntry) return LowerDocumentDepth(store, entry, b.documentDepth) ? entry : kNoEntry;
    if (!AddDocumentEntry(store, list.get(), b.documentDepth, address, entry)) return kNoEntry;
    return entry;
}

bool SetFrameRedirectStep(DocumentBuilder& b, std::int32_t firstFrame) {
    // Without a current entry there is nothing to redirect, which is not an error.
    if (b.currentDocumentEntry == kNoEntry) return true;
    return SetFrameRedirect(StoreOf(b), b.currentDocumentEntry, firstFrame);
}

// Takes everything from "http:" to the end of the comment, less the dashes and white space that
// close it. The colon is never stripped, so at least 5 characters remain. A comment without
// "http:" is ignored, and only a failed allocation returns false.
bool SavedFromStep(DocumentBuilder& b, const char* comment) {
    const char* url = std::strstr(comment, "http:");
    if (!url) return true;
    std::size_t length = std::strlen(url);
    while (length > 0 && (url[length - 1] == '-' || url[length - 1] == ' ' || url[length - 1] == '\t' ||
                          url[length - 1] == '\r' || url[length - 1] == '\n'))
        --length;
    // The old copy is released and its pointer nulled first, so a failed allocation leaves no
    // saved address behind.
    FreeSavedFrom(b);
    auto* copy = static_cast<char*>(b.host->allocate(b.host->userData, static_cast<std::uint32_t>(length + 1)));
    if (!copy) return false;
    std::memcpy(copy, url, length);
    copy[length] = '\0';
    b.savedFromUrl = copy;
    return true;
}

// A negative maxLinkDepth means no limit. With a limit of 1 the source (depth 0) and the documents
// it links to (depth 1) are converted, and those at depth 2 are skipped. The site key is consulted
// only while off-site links are off, the one case in which the caller fills it.
bool Skipped(const DocumentBuilder& b, std::uint16_t depth, const char* url, const char* siteKey) {
    if (b.options.maxLinkDepth >= 0 && depth > b.options.maxLinkDepth) return true;
    if (IsUnfollowedKind(ClassifyUrl(url))) return true;
    return !b.options.offSiteLinks && !IsSameSite(url, siteKey);
}

// Lends the builder an index of the work list and buffers for new links and
// anchors for one scope.
class IndexLent {
public:
    IndexLent(DocumentBuilder& b, DocumentUrlIndex& index, LinkAppendBuffer& pendingLinks,
              LinkAppendBuffer& pendingAnchors)
        : b_(b) {
        b.documentIndex = &index;
        b.pendingLinks = &pendingLinks;
        b.pendingAnchors = &pendingAnchors;
    }
    // The lent objects are locals of the caller, declared before this one and so destroyed after
    // it. The pointers are null again before their targets go.
    ~IndexLent() {
        b_.documentIndex = nullptr;
        b_.pendingLinks = nullptr;
        b_.pendingAnchors = nullptr;
    }
    IndexLent(const IndexLent&) = delete;
    IndexLent& operator=(const IndexLent&) = delete;

private:
    DocumentBuilder& b_;
};

// Works through a list that grows as it is read: the source is entered at depth 0, and each
// converted document queues its links for later passes. A document that is skipped or cannot be
// opened never reaches FinishDocumentEntry and is left for the unresolved-links page.
int ConvertLinkedDocumentsStep(HtmlConversionContext& context, DocumentBuilder& b, const char* sourcePath) {
    DocumentUrlIndex index(*b.host);
    LinkAppendBuffer pendingLinks(*b.host, b.linkStream);
    LinkAppendBuffer pendingAnchors(*b.host, b.documentStream);
    IndexLent lent(b, index, pendingLinks, pendingAnchors);
    const LinkStore store = StoreOf(b);
    char url[kUrlSize];
    // Checked first, so that the copy below cannot cut the path short.
    if (std::strlen(sourcePath) >= kUrlSize) return kHtmlFailed;
    std::snprintf(url, sizeof url, "%s", sourcePath);
    NormalizeUrl(url);
    std::int32_t entry = kNoEntry;
    {
        // The inner scope writes the counters back before the loop, where converting a document
        // may open a work list of its own.
        WorkListOf list(b);
        if (!AddDocumentEntry(store, list.get(), 0, url, entry)) return kHtmlFailed;
    }
    char siteKey[kSiteKeySize] = "";
    // The key must be taken now, because GetNextDocument reuses `url` for each document.
    if (!b.options.offSiteLinks) GetSiteKey(url, siteKey);
    LinkQueue queue(store);
    std::int32_t current = kNoEntry;
    for (std::uint32_t n = 0; n < kMaxWorkListEntries; ++n) {
        std::uint16_t depth = 0;
        if (!GetNextDocument(store, current, depth, url)) return kHtmlFailed;
        if (current == kNoEntry) break;
        if (Skipped(b, depth, url, siteKey)) continue;
        HostFile* file = context.openDocument(context.documents, url, depth);
        if (!file) continue;
        // A later page's links to the source's address must not lead to itself.
        FreeSavedFrom(b);
        bool converted = false;
        const int result = ConvertOneDocument(context, b, url, depth, file, current, converted);
        // A cancel or failure ends the whole step at once, with its own result.
        if (result != kHtmlDone) return result;
        if (!converted) continue;
        ++b.documentsConverted;
        // Made only after the conversion, since AddFrameStep may have added entries during it; an
        // earlier copy of the counters would undo them.
        WorkListOf list(b);
        DocumentEntry finished;
        // The order matters: the entry is completed first because ResolveLocalLinks needs it in
        // `finished`, and only then are the document's links queued. Links and anchors are found
        // by a first position and a count.
        if (!FinishDocumentEntry(store, current, b.anchorCount, b.firstAnchorPosition,
                                 static_cast<std::int32_t>(b.documentTextStart), finished) ||
            !ResolveLocalLinks(store, current, finished, b.firstLinkPosition, b.linkCount) ||
            !queue.Queue(list.get(), depth, b.firstLinkPosition, b.linkCount) ||
            // The next document's links and anchors begin where the streams end.
            !FlushPendingEntries(store))
            return kHtmlFailed;
    }
    return FlushPendingEntries(store) && queue.Finish() ? kHtmlDone : kHtmlFailed;
}

// With `detail` set, each unconverted document gets its URL as a line of its own and its text
// start there. Otherwise a single note is written and all these documents share its offset.
bool WriteUnresolvedLinksPageStep(DocumentBuilder& b, std::int32_t detail) {
    const LinkStore store = StoreOf(b);
    std::int32_t current = kNoEntry;
    DocumentEntry entry;
    std::uint32_t noteStart = 0;
    bool found = false;
    TextStyle& style = b.styles->current;
    char url[kUrlSize];
    for (std::uint32_t n = 0; n < kMaxWorkListEntries; ++n) {
        if (!NextUnconvertedDocument(store, current, entry)) return false;
        if (current == kNoEntry) break;
        // The page is begun at the first unconverted document, so a book in which everything was
        // converted gets no such page.
        if (!found) {
            found = true;
            if (!ResetDocument(b)) return false;
            ComputeStyle(*b.styles, style);
            if (detail) {
                PushStyleWithArg(*b.styles, kStyleH1, 0);
                EmitStyle(b, style);
                InsertText(b, kUnresolvedHeading);
                RemoveStyle(*b.styles, kStyleH1);
            } else {
                EmitStyle(b, style);
                noteStart = b.textOffset;
                InsertText(b, kUnresolvedNote);
            }
            b.pendingBreaks = 2;
        }
        EmitStyle(b, style);
        if (detail) {
            if (!SetDocumentTextStart(store, current, static_cast<std::int32_t>(b.textOffset))) return false;
            // The URL is read from directly behind the fixed-size entry. Its length is limited to
            // kUrlSize - 1 to leave room for the NUL added below.
            const std::size_t length = entry.urlLength < kUrlSize ? entry.urlLength : kUrlSize - 1;
            if (!ReadAt(*b.host, b.documentStream, current + kDocumentEntrySize, url, length)) return false;
            url[length] = '\0';
            InsertText(b, url);
            b.pendingBreaks = 2;
        } else if (!SetDocumentTextStart(store, current, static_cast<std::int32_t>(noteStart))) {
            return false;
        }
    }
    if (found) FinishDocumentText(b, style, 0);
    // The text calls above are not checked one by one; a failed write shows up in outputFailed.
    return !b.outputFailed;
}

bool ResolveLinksStep(DocumentBuilder& b) { return ResolveLinks(StoreOf(b)); }

bool WriteSpecialLinkNamesStep(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts) {
    return WriteSpecialLinkNames(sink, b.documentStream, b.linkStream, counts.specialNameRecords);
}

bool WriteLinkRecordsStep(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts) {
    return WriteLinkRecords(sink, b.linkStream, counts.linkRecords);
}

// The two counts are those AddListLinkStep raised while the documents were read.
bool WriteLinkListsStep(DocumentBuilder& b, const RecordSink& sink, RecordGroupCounts& counts) {
    return WriteLinkLists(sink, b.linkStream, b.globalCount, b.documentListCount, counts.globalListPresent,
                          counts.documentListPresent);
}

}  // namespace

// The element handlers test several of these pointers before calling, so where this function has
// not run, A and BASE tags record nothing.
void FillLinkSteps(HtmlSteps& steps) {
    steps.recordAnchorAndLink = &RecordAnchorAndLinkStep;
    steps.finishLink = &FinishLinkStep;
    steps.setBase = &SetBaseStep;
    steps.addListLink = &AddListLinkStep;
    steps.addFrame = &AddFrameStep;
    steps.setFrameRedirect = &SetFrameRedirectStep;
    steps.savedFrom = &SavedFromStep;
    steps.convertLinkedDocuments = &ConvertLinkedDocumentsStep;
    steps.writeUnresolvedLinksPage = &WriteUnresolvedLinksPageStep;
    steps.resolveLinks = &ResolveLinksStep;
    steps.writeSpecialLinkNames = &WriteSpecialLinkNamesStep;
    steps.writeLinkRecords = &WriteLinkRecordsStep;
    steps.writeLinkLists = &WriteLinkListsStep;
}

}  // namespace ebook
