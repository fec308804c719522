// Under Wine, not run by the tests: N conversions of a one-page document by
// each Office plug-in against the stand-in server, beside a replay of the
// same IDispatch calls made directly (the anchor: what any caller of the
// server pays). Prints both times and their ratio.
//
//   office_bench [N]    (default 100)
#include <objbase.h>
#include <oleauto.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "OfficePluginUnderTest.h"
#include "OfficeSimRegistration.h"
#include "TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// One call of the replay: on which object (0 the application, then each
// object obtained, in order), the dispatch id, the arguments in the
// stand-in's notation ("in", "out", "i2:N", "i4:N", "-"), whether they go
// by reference, and whether the call yields an object kept for later.
struct ReplayCall {
    int object;
    DISPID id;
    bool property;
    bool byReference;
    const char* arguments;
    bool yieldsObject;
};

// One plug-in and the calls that match its own conversion. outputName is the file the replay
// saves; it is the name the plug-in gives its own output, so the replay overwrites what the timed
// conversions left.
struct BenchCase {
    const char* plugin;
    const char* progId;
    const char* fileName;
    const char* outputName;
    const char* document;
    std::vector<ReplayCall> calls;
};

// Starts the application anew, makes the calls in order and stops at the first failure, whose code
// it returns. Objects are numbered as they arrive, so a call may name only one that an earlier
// call has yielded.
HRESULT Replay(const BenchCase& bench, const std::wstring& input, const std::wstring& output) {
    CLSID clsid;
    HRESULT result = CLSIDFromProgID(std::wstring(bench.progId, bench.progId + strlen(bench.progId)).c_str(), &clsid);
    if (FAILED(result)) return result;
    std::vector<IDispatch*> objects(1, nullptr);
    result = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&objects[0]));
    if (FAILED(result)) return result;
    for (const ReplayCall& call : bench.calls) {
        // values keeps the written order and owns the strings; packed is what Invoke receives.
        // packed is filled once values is complete, since by-reference slots point into values and
        // a later push_back could move its elements.
        std::vector<VARIANT> values, packed;
        std::istringstream tokens(call.arguments);
        for (std::string token; tokens >> token;) {
            VARIANT value;
            VariantInit(&value);
            if (token == "in" || token == "out") {
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocString((token == "in" ? input : output).c_str());
            } else if (token == "-") {
                // Automation's mark for an omitted optional argument: the position is still
                // filled, so later arguments keep their places.
                value.vt = VT_ERROR;
                value.scode = DISP_E_PARAMNOTFOUND;
            } else if (token[1] == '2') {
                // Past the words handled above, the second character tells the width, and the
                // number starts after three characters: i2:6 gives the short 6.
                value.vt = VT_I2;
                value.iVal = static_cast<SHORT>(std::atoi(token.c_str() + 3));
            } else {
                value.vt = VT_I4;
                value.lVal = std::atol(token.c_str() + 3);
            }
            values.push_back(value);
        }
        packed.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // IDispatch takes positional arguments last first: "out i4:6 i4:0" is packed as 0, 6,
            // out.
            VARIANT& slot = packed[values.size() - 1 - i];
            if (call.byReference) {
                VariantInit(&slot);
                slot.vt = VT_BYREF | VT_VARIANT;
                slot.pvarVal = &values[i];
            } else {
                // A plain copy shares the string with values, so just values is cleared after the
                // call; clearing packed as well would free the string twice.
                slot = values[i];
            }
        }
        DISPPARAMS parameters{packed.empty() ? nullptr : packed.data(), nullptr, static_cast<UINT>(packed.size()), 0};
        VARIANT answer;
        VariantInit(&answer);
        result = objects[static_cast<std::size_t>(call.object)]->Invoke(
            call.id, IID_NULL, LOCALE_USER_DEFAULT, call.property ? DISPATCH_PROPERTYGET : DISPATCH_METHOD,
            &parameters, &answer, nullptr, nullptr);
        for (VARIANT& value : values) VariantClear(&value);
        // The answer's reference passes to objects without AddRef and is given back by the loop at
        // the end; an answer that is not kept is cleared at once.
        if (call.yieldsObject && SUCCEEDED(result) && answer.vt == VT_DISPATCH) {
            objects.push_back(answer.pdispVal);
        } else {
            VariantClear(&answer);
        }
        if (FAILED(result)) break;
    }
    // Runs after a failed call too; the last object obtained goes first and the application last.
    for (std::size_t i = objects.size(); i > 0; --i)
        if (objects[i - 1] != nullptr) objects[i - 1]->Release();
    return result;
}

// The numbers index the objects as obtained. In the Excel row, 1 is the workbooks collection, 2
// the active sheet and 3 the active workbook; Open's own answer is marked as not kept, so it takes
// no number. These ids and arguments must change with the plug-ins' own, or the ratio compares
// different work.
const BenchCase kCases[] = {
    {"cormorant.dll", "Word.Application", "page.doc", "page.txt", nullptr,
     {{0, 6, true, false, "", true},
      {1, 12, false, true, "in i2:0 i2:1 i2:0 - - i2:0 - - -", true},
      {2, 102, false, true, "out i2:2 i2:0 - i2:0 - i2:0 i2:0 i2:0 i2:0 i2:0", false},
      {2, 1105, false, true, "i2:0 - -", false},
      {0, 1105, false, true, "i2:0 - -", false}}},
    {"kestrel.dll", "PowerPoint.Application", "page.ppt", "page.rtf", nullptr,
     {{0, 2001, true, false, "", true},
      {1, 2004, false, false, "in i4:1 i4:0 i4:0", true},
      {2, 2036, false, false, "out i4:6 i4:0", false},
      {2, 2039, false, false, "", false},
      {1, 11, true, false, "", false},
      {0, 2021, false, false, "", false}}},
    {"osprey.dll", "Excel.Application", "page.xls", "page.csv", nullptr,
     {{0, 572, true, false, "", true},
      {1, 682, false, false, "in i2:0 i2:1 - - i2:0 i2:0 - - i2:0 i2:0 - i2:0", false},
      {0, 307, true, false, "", true},
      {2, 284, false, false, "out i2:6 - i2:0 i2:0 i2:0 i2:0 - -", false},
      {0, 308, true, false, "", true},
      {3, 277, false, false, "i2:0 - -", false},
      {0, 302, false, false, "", false}}},
};

int LS_PLUGIN_CALL IgnoreProgress(int, int, const char*) { return 0; }

// One byte becomes one wide character with no code page, which is right for ASCII paths.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    testkit::TempFolder temp;
    const std::string source = temp / "src\\", destination = temp / "dst\\", scenario = temp / "sim\\";
    for (const std::string& folder : {source, destination, scenario}) CreateDirectoryA(folder.c_str(), nullptr);
    officetest::OfficeSimRegistration registration(scenario);
    std::string page;
    for (int line = 0; line < 40; ++line) page += "A line of a one-page document\tcell " + std::to_string(line) + "\n";

    int failures = 0;
    for (const BenchCase& bench : kCases) {
        testkit::WriteFileBytes(source + bench.fileName, page);
        // Built before the clock starts, so loading the plug-in is not in its time.
        officetest::OfficePluginUnderTest plugin(temp, bench.plugin);
        auto convert = plugin.Get<ConvertFn>("Convert");
        auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            char message[kPluginMessageSize] = "";
            // -1 is a plug-in's result for success.
            if (convert(source.c_str(), destination.c_str(), bench.fileName, message, IgnoreProgress) != -1)
                ++failures;
        }
        const double pluginSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < count; ++i)
            if (FAILED(Replay(bench, Wide(source + bench.fileName), Wide(destination + bench.outputName)))) ++failures;
        const double anchorSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Above 1 the plug-in costs more than its calls alone: 2.2 s against 2.0 s prints 1.100.
        std::printf("%-14s %d converts %.2f s, replayed calls %.2f s, ratio %.3f\n", bench.plugin, count,
                    pluginSeconds, anchorSeconds, pluginSeconds / anchorSeconds);
        DeleteFileA((scenario + "trace.txt").c_str());
    }
    std::printf("failures: %d\n", failures);
    CoUninitialize();
    return failures == 0 ? 0 : 1;
}
