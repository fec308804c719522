// cormorant.dll: Word documents and RTF files to an intermediate text or
// HTML file, saved by Word through automation, for the next plug-in.
#include "WordConfigDlg.h"
#include "WordOptions.h"
#include "plugins/office/automation/Automation.h"
#include "plugins/office/automation/OfficeSteps.h"
#include "plugins/shell/PluginShell.h"

namespace {

using office::Argument;
using office::MakeArguments;
using office::Passing;

constexpr DISPID kDocuments = 6;     // Application.Documents
constexpr DISPID kOpen = 12;         // Documents.Open
constexpr DISPID kSaveAs = 102;      // Document.SaveAs
constexpr DISPID kCloseOrQuit = 1105;  // Document.Close and Application.Quit
constexpr int kSteps = 7;

office::Arguments OpenArguments(const std::string& input) {
    return MakeArguments(Argument::Text(input), Argument::Bool(false), Argument::Bool(true), Argument::Bool(false),
                         Argument::Omitted(), Argument::Omitted(), Argument::Bool(false), Argument::Omitted(),
                         Argument::Omitted(), Argument::Omitted());
}

office::Arguments SaveAsArguments(const std::string& output, std::uint8_t format) {
    return MakeArguments(Argument::Text(output), Argument::Short(format), Argument::Bool(false), Argument::Omitted(),
                         Argument::Bool(false), Argument::Omitted(), Argument::Bool(false), Argument::Bool(false),
                         Argument::Bool(false), Argument::Bool(false), Argument::Bool(false));
}

// Close of a document and Quit of Word take the same three: do not save.
office::Arguments DoNotSaveArguments() {
    return MakeArguments(Argument::Bool(false), Argument::Omitted(), Argument::Omitted());
}

int ConvertWithWord(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                    ProgressCallback progress) {
    WordOptions options;
    LoadWordOptions(options);  // a missing or invalid file means text
    const bool html = options.format == kWordFormatHtml;
    plugin_shell::ConversionPaths paths;
    office::AutomationSession word("Word.Application");
    if (!office::StartOfficeConversion(sourceFolder, destinationFolder, fileName, html ? ".htm" : ".txt",
                                       office::OleStart::kMustSucceed, message, paths, word)) {
        return 1;
    }
    office::ProgressSteps steps(progress, kSteps, fileName);
    steps.Begin();
    office::SavedOutput output(paths.outputPath);
    // Word writes the pictures of an HTML page beside it.
    if (html) output.WatchPictures(destinationFolder != nullptr ? destinationFolder : "", "*.gif");
    office::DispatchRef documents, document;

    steps.Step(1);
    bool ok = word.GetObject(word.Application(), kDocuments, documents);
    if (ok) {
        steps.Step(2);
        ok = word.Call(documents.Get(), kOpen, OpenArguments(paths.inputPath), Passing::kByReference, &document);
    }
    if (ok) {
        steps.Step(3);
        if (!html) steps.Step(4);
        output.SaveRequested();
        ok = word.Call(document.Get(), kSaveAs, SaveAsArguments(paths.outputPath, html ? kWordFormatHtml : kWordFormatText),
                       Passing::kByReference);
        if (ok && html) {
            steps.Step(4);
            output.DeleteNewPictures();
        }
    }
    if (ok) {
        steps.Step(5);
        ok = word.Call(document.Get(), kCloseOrQuit, DoNotSaveArguments(), Passing::kByReference);
    }
    if (ok) steps.Step(6);
    // Word is told to quit after a failure too, or it would stay running
    // unseen with the document open.
    word.Call(word.Application(), kCloseOrQuit, DoNotSaveArguments(), Passing::kByReference);
    if (!word.Failed()) steps.Step(7);
    // The objects go in the reverse order of their making, the application
    // last.
    return office::FinishOfficeConversion(word, output, paths.baseName + (html ? ".htm" : ".txt"), message);
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "Word Plugin";
    identity.version = "1.02";
    identity.extensions = {".doc", ".rtf"};
    identity.moduleFileName = "cormorant.dll";
    identity.optionsFileName = "word.opt";
    identity.configure = RunWordConfiguration;
    identity.convert = ConvertWithWord;
    return identity;
}
