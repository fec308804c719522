/*
 * Turns one source file into a database, writing to a scratch path beside the request's
 * destination and moving the result into place only on success. Convert opens the source, settles
 * its kind and sends it down one of two routes: a copied database or an image is complete as soon
 * as it is written, while plain text, imported documents and HTML first fill temporary streams
 * that WriteTextDatabase then assembles. Each step returns an engine result code, and the first
 * one that is not success ends the conversion.
 */
#include "ConvertDocument.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "DocImport.h"
#include "HostCalls.h"
#include "ImageConversion.h"
#include "SourceKind.h"
#include "TextCompressor.h"
#include "plugins/shell/ScratchFile.h"

namespace ebook {
namespace {

// kByContent means that no database or refused binary was recognised; whether the source is an
// image, HTML or text is settled later, once the output files are open.
enum class Source { kPlainText, kDocDatabase, kLeaftonDatabase, kByContent };

// tm counts years from 1900 and months from 0, hence the two corrections. Gives 0 when the local
// time cannot be determined.
std::uint32_t LocalPalmNow() {
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return 0;
    return ToPalmSeconds(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min,
                         local->tm_sec);
}

bool RemoveWithCLibrary(void*, const char* path) { return std::remove(path) == 0; }

bool ReplaceWithCLibrary(void*, const char* from, const char* to) {
    return plugin_shell::ReplaceWithCLibrary(from, to);
}

// Only references: the files belong to Convert, which closes them when it returns, so this must
// not outlive that call.
struct OpenFiles {
    ScopedFile& source;
    ScopedFile& destination;
    ScopedFile& text;
    ScopedFile& tokens;
    ScopedFile& recordData;
    ScopedFile& recordOffsets;
};

// The extra records are counted first because WriteDatabase takes their number. The two header
// steps then work on the destination it has written, and the first is skipped when there are no
// extra records.
int WriteTextDatabase(const ConversionRequest& request, const EngineEnvironment& environment, const OpenFiles& f,
                      const RecordGroupCounts& counts, bool afterHtml, const char* name) {
    const HostIoTable& host = *request.host;
    if (!ReportStage(host, afterHtml ? kStageWriteAfterHtml : kStageWriteAfterText)) return kEngineCancelled;
    ExtraRecordCount extra = CountExtraRecords(host, f.recordOffsets.get());
    if (extra.result != kEngineSuccess) return extra.result;
    int result = WriteDatabase(host, f.text.get(), f.tokens.get(), f.destination.get(), name, kTextBlockSize,
                               kBlocksPerGroup, extra.count, environment.clock);
    if (result == kEngineSuccess && extra.count != 0)
        result = FillDocumentHeader(host, f.recordData.get(), f.recordOffsets.get(), f.destination.get(),
                                    extra.count, counts);
    if (result == kEngineSuccess)
        result = FinishDocumentHeader(host, f.destination.get(), request.options.softPageBounds, environment.clock);
    return result;
}

int ConvertHtmlSource(const ConversionRequest& request, const ContentConverters& converters, const OpenFiles& f,
                      RecordGroupCounts& counts) {
    if (!converters.convertHtml) return kEngineUnsupportedSource;
    HtmlConversionContext context{};
    context.openDocument = &OpenLinkedDocument;
    context.closeDocument = &CloseLinkedDocument;
    // The source is given twice, as the file to recognise at closing and as the one already
    // cached, so that the first open yields it instead of opening the path again.
    context.documents = {&request, f.source.get(), f.source.get()};
    context.host = request.host;
    context.textStream = f.text.get();
    context.recordDataStream = f.recordData.get();
    context.recordOffsetStream = f.recordOffsets.get();
    context.options = request.options;
    int converted = converters.convertHtml(context, request.sourcePath);
    counts = context.counts;
    if (converted == kHtmlCancelled) return kEngineCancelled;
    if (converted == kHtmlFailed) return kEngineConversionFailed;
    // Whatever is neither cancelled nor failed counts as success.
    return kEngineSuccess;
}

int PlainTextInput(const ConversionRequest& request, const OpenFiles& f) {
    if (!ReportStage(*request.host, kStagePlainText)) return kEngineCancelled;
    return ConvertPlainText(request, f.source.get(), f.text.get());
}

// Every return closes the files through their ScopedFile destructors, so they are closed by the
// time ConvertDocument renames or removes the scratch file.
int Convert(const ConversionRequest& request, const EngineEnvironment& environment, bool& destinationCreated) {
    const HostIoTable& host = *request.host;
    void* user = host.userData;
    RecordGroupCounts counts{};
    ScopedFile source(host, host.open(user, request.sourcePath, kOpenRead));
    if (!source) return kEngineSourceNotOpened;

    Source kind = Source::kPlainText;
    // The plain text option skips all recognition: even a database or an image is then read as
    // text.
    if (!request.options.plainText) {
        if (IsDocDatabase(host, source.get()))
            kind = Source::kDocDatabase;
        else if (IsToGoDatabase(host, source.get()))
            kind = Source::kLeaftonDatabase;
        else if (IsUnsupportedBinary(host, source.get()))
            return kEngineUnsupportedSource;
        else
            kind = Source::kByContent;
    }

    // Opened only after the source has been recognised, so a source refused above leaves no
    // scratch file behind.
    ScopedFile destination(host, host.open(user, request.destinationPath, kOpenCreate));
    if (!destination) return kEngineDestinationNotCreated;
    // Tells the caller that there is a scratch file to remove if a later step fails.
    destinationCreated = true;
    ScopedFile text(host, host.temporaryFile(user));
    if (!text) return kEngineTemporaryStreamFailed;
    ScopedFile tokens(host, host.temporaryFile(user));
    if (!tokens) return kEngineTemporaryStreamFailed;
    ScopedFile recordData(host, host.temporaryFile(user));
    if (!recordData) return kEngineTemporaryStreamFailed;
    ScopedFile recordOffsets(host, host.temporaryFile(user));
    if (!recordOffsets) return kEngineTemporaryStreamFailed;
    const OpenFiles files{source, destination, text, tokens, recordData, recordOffsets};

    char name[kDatabaseNameSize];
    std::memcpy(name, request.databaseName, sizeof name);
    // A name filling all 32 bytes without a NUL loses its last character here, so later steps get
    // a terminated string.
    name[kDatabaseNameSize - 1] = 0;

    const ContentConverters& converters = *environment.converters;
    int result = kEngineSuccess;
    bool afterHtml = false;
    switch (kind) {
    case Source::kPlainText:
        result = PlainTextInput(request, files);
        break;
    case Source::kDocDatabase:
        if (!ReportStage(host, kStageDocImport)) return kEngineCancelled;
        result = ImportDocDatabase(request, source.get(), text.get(), recordOffsets.get(), recordData.get(), counts);
        break;
    case Source::kLeaftonDatabase:
        // The source is already a finished database, so the copy returns directly and skips
        // WriteTextDatabase.
        return CopyDatabase(host, source.get(), destination.get());
    case Source::kByContent: {
        int sniff = converters.isHtmlFile ? converters.isHtmlFile(host, request.sourcePath, source.get()) : kNotHtml;
        // A failed read must not pass for "not HTML", or the source would go on to be converted as
        // text.
        if (sniff == kSniffFailed) return kEngineConversionFailed;
        bool html = sniff == kIsHtml;
        // The image test comes before the HTML answer is used, so a source that passes both is
        // converted as an image. The text stream, otherwise unused on this route, serves as the
        // converter's scratch file.
        if (SniffImageType(host, source.get()) != kImageNone) {
            if (!converters.convertImageFile) return kEngineUnsupportedSource;
            const int image = converters.convertImageFile(host, source.get(), name, request.options, text.get(),
                                                          destination.get(), environment.clock);
            return image == kImageFileCancelled ? kEngineCancelled
                   : image != 0                 ? kEngineSuccess
                                                : kEngineConversionFailed;
        }
        if (html) {
            afterHtml = true;
            result = ConvertHtmlSource(request, converters, files, counts);
        } else {
            result = PlainTextInput(request, files);
        }
        break;
    }
    }
    if (result != kEngineSuccess) return result;
    return WriteTextDatabase(request, environment, files, counts, afterHtml, name);
}

}  // namespace

EngineEnvironment DefaultEnvironment() {
    return {&BuiltInConverters(), &LocalPalmNow, &RemoveWithCLibrary, &ReplaceWithCLibrary};
}

int ConvertDocument(const ConversionRequest& request) { return ConvertDocument(request, DefaultEnvironment()); }

// An existing destination stays untouched until the conversion has succeeded, because Convert sees
// a copy of the request that names the scratch path.
int ConvertDocument(const ConversionRequest& request, const EngineEnvironment& environment) {
    const std::string scratchPath = plugin_shell::ScratchPathFor(request.destinationPath);
    ConversionRequest scratch = request;
    scratch.destinationPath = scratchPath.c_str();
    bool destinationCreated = false;
    int result = Convert(scratch, environment, destinationCreated);
    void* user = request.host->userData;
    // A failed replacement turns success into an error, which makes the next step remove the
    // scratch file as well.
    if (result == kEngineSuccess && !environment.replaceFile(user, scratchPath.c_str(), request.destinationPath))
        result = kEngineDestinationNotCreated;
    if (result != kEngineSuccess && destinationCreated) environment.removeFile(user, scratchPath.c_str());
    return result;
}

}  // namespace ebook
