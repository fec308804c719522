// osprey.dll: the active sheet of an Excel workbook to an intermediate
// comma-separated file, saved by Excel through automation, for the first
// CSV plug-in.
#include "plugins/office/automation/Automation.h"
#include "plugins/office/automation/OfficeSteps.h"
#include "plugins/shell/PluginShell.h"

namespace {

using office::Argument;
using office::MakeArguments;
using office::Passing;

constexpr DISPID kWorkbooks = 572;       // Application.Workbooks
constexpr DISPID kActiveSheet = 307;     // Application.ActiveSheet
constexpr DISPID kActiveWorkbook = 308;  // Application.ActiveWorkbook
constexpr DISPID kQuit = 302;            // Application.Quit
constexpr DISPID kOpen = 682;            // Workbooks.Open
constexpr DISPID kSaveAs = 284;          // Worksheet.SaveAs
constexpr DISPID kClose = 277;           // Workbook.Close
constexpr short kFormatCsv = 6;
constexpr int kSteps = 5;

office::Arguments OpenArguments(const std::string& input) {
    return MakeArguments(Argument::Text(input), Argument::Bool(false), Argument::Bool(true), Argument::Omitted(),
                         Argument::Omitted(), Argument::Bool(false), Argument::Bool(false), Argument::Omitted(),
                         Argument::Omitted(), Argument::Bool(false), Argument::Bool(false), Argument::Omitted(),
                         Argument::Bool(false));
}

office::Arguments SaveAsArguments(const std::string& output) {
    return MakeArguments(Argument::Text(output), Argument::Short(kFormatCsv), Argument::Omitted(),
                         Argument::Bool(false), Argument::Bool(false), Argument::Bool(false), Argument::Bool(false),
                         Argument::Omitted(), Argument::Omitted());
}

int ConvertWithExcel(const char* sourceFolder, const char* destinationFolder, const char* fileName, char* message,
                     ProgressCallback progress) {
    plugin_shell::ConversionPaths paths;
    office::AutomationSession excel("Excel.Application");
    if (!office::StartOfficeConversion(sourceFolder, destinationFolder, fileName, ".csv",
                                       office::OleStart::kResultIgnored, message, paths, excel)) {
        return 1;
    }
    office::ProgressSteps steps(progress, kSteps, fileName);
    steps.Begin();
    steps.Step(1);
    office::SavedOutput output(paths.outputPath);
    // Released in the reverse order: the sheet, the collection, the active
    // workbook, then the application.
    office::DispatchRef activeWorkbook, workbooks, sheet;

    bool ok = excel.GetObject(excel.Application(), kWorkbooks, workbooks);
    if (ok) {
        office::DispatchRef opened;  // not needed: the active sheet is what is saved
        ok = excel.Call(workbooks.Get(), kOpen, OpenArguments(paths.inputPath), Passing::kByValue, &opened);
    }
    if (ok) {
        steps.Step(2);
        ok = excel.GetObject(excel.Application(), kActiveSheet, sheet);
    }
    if (ok) {
        output.SaveRequested();
        ok = excel.Call(sheet.Get(), kSaveAs, SaveAsArguments(paths.outputPath), Passing::kByValue);
    }
    if (ok) {
        steps.Step(3);
        ok = excel.GetObject(excel.Application(), kActiveWorkbook, activeWorkbook);
    }
    if (ok) {
        ok = excel.Call(activeWorkbook.Get(), kClose,
                        MakeArguments(Argument::Bool(false), Argument::Omitted(), Argument::Omitted()),
                        Passing::kByValue);
    }
    if (ok) steps.Step(4);
    // Excel is told to quit after a failure too, or it would stay running
    // unseen with the workbook open.
    excel.Call(excel.Application(), kQuit, {}, Passing::kByValue);
    if (!excel.Failed()) steps.Step(5);
    return office::FinishOfficeConversion(excel, output, paths.baseName + ".csv", message);
}

}  // namespace

plugin_shell::PluginIdentity plugin_shell::ThisPlugin() {
    PluginIdentity identity;
    identity.name = "Excel Plugin";
    identity.version = "1.02";
    identity.extensions = {".xls"};
    identity.moduleFileName = "osprey.dll";
    identity.convert = ConvertWithExcel;
    return identity;
}
