// kestrel.dll: PowerPoint presentations to an intermediate RTF file, saved
// by PowerPoint through automation, for the Word plug-in.
#include "plugins/office/automation/Automation.h"
#include "plugins/office/automation/OfficeSteps.h"
#include "plugins/shell/PluginShell.h"

namespace {

using office::Argument;
using office::MakeArguments;
using office::Passing;

constexpr DISPID kPresentations = 2001;  // Application.Presentations
constexpr DISPID kQuit = 2021;           // Application.Quit
constexpr DISPID kOpen = 2004;           // Presentations.Open
constexpr DISPID kCount = 11;            // Presentations.Count
constexpr DISPID kSaveAs = 2036;         // Presentation.SaveAs
constexpr DISPID kClose = 2039;          // Presentation.Close
constexpr long kFormatRtf = 6;
constexpr int kSteps = 5;

int ConvertWithPowerPoint(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                          char* message, ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    office::AutomationSession powerPoint("PowerPoint.Application");
    if (!office::StartOfficeConversion(sourceFolder, destinationFolder, fileName, ".rtf",
                                       office::OleStart::kResultIgnored, message, paths, powerPoint)) {
        return 1;
    }
    office::ProgressSteps steps(progress, kSteps, fileName);
    steps.Begin();
    steps.Step(1);
    office::SavedOutput output(paths.outputPath);
    office::DispatchRef presentations, presentation;
    bool closed = false;

    bool ok = powerPoint.GetObject(powerPoint.Application(), kPresentations, presentations);
    if (ok) {
        steps.Step(2);
        ok = powerPoint.Call(presentations.Get(), kOpen,
                             MakeArguments(Argument::Text(paths.inputPath), Argument::Long(1), Argument::Long(0),
                                           Argument::Long(0)),
                             Passing::kByValue, &presentation);
    }
    if (ok) {
        output.SaveRequested();
        ok = powerPoint.Call(presentation.Get(), kSaveAs,
                             MakeArguments(Argument::Text(paths.outputPath), Argument::Long(kFormatRtf),
                                           Argument::Long(0)),
                             Passing::kByValue);
    }
    // Closed after a failed save too, so that PowerPoint does not count it
    // as another presentation below.
    if (presentation) closed = powerPoint.Call(presentation.Get(), kClose, {}, Passing::kByValue);
    if (ok) {
        ok = closed;
        if (ok) steps.Step(3);
    }
    // Quit only when no presentation is open, after a failure too: one the
    // user has open keeps PowerPoint running.
    long count = -1;
    if (presentations && powerPoint.GetLong(presentations.Get(), kCount, count) && count == 0)
        powerPoint.Call(powerPoint.Application(), kQuit, {}, Passing::kByValue);
    if (!powerPoint.Failed()) {
        steps.Step(4);
        steps.Step(5);
    }
    return office::FinishOfficeConversion(powerPoint, output, paths.baseName + ".rtf", message);
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "PowerPoint Plugin";
    identity.version = "1.03";
    identity.extensions = {".ppt"};
    identity.moduleFileName = "kestrel.dll";
    identity.convert = ConvertWithPowerPoint;
    return identity;
}
