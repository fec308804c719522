// officesim.exe: a local automation server standing in for Word, PowerPoint
// and Excel in the tests. It answers only the calls the Office plug-ins
// make, each by dispatch id with exactly the call kind, argument count,
// argument types and values they must use, and refuses everything else
// with a "REJECTED" trace line. Every call and each object's last release
// is traced; failures are scripted.
//
//   officesim APP FOLDER [-Embedding]
//
// APP is word, powerpoint or excel. FOLDER holds the trace ("trace.txt",
// shared with the test, which writes its own lines in between) and the
// optional script "scenario.txt", one instruction a line:
//
//   create HRESULT                 creating the application fails
//   fail MEMBER HRESULT [TEXT]     the call fails: with TEXT as the
//                                  application's error description
//                                  (DISP_E_EXCEPTION), else with HRESULT
//   partial MEMBER                 SaveAs writes half its output (and its
//                                  picture) before the scripted failure
//   presentations N                PowerPoint already shows N others
//
// The server ends once Quit came and no object is held (or, without Quit,
// once nothing is held: "released without Quit").
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "OfficeSimApps.h"
#include "OfficeSimDocuments.h"

namespace {

using officesim::SimApp;

// ---- what each object answers ----------------------------------------

// Argument rules: "in" / "out" a string naming the input or output file,
// "iN:V" a 16- or 32-bit integer of one of the values V ("2|8"), "-" an
// omitted argument.
struct MemberRule {
    // Only rows of the application named on the command line take part in a lookup.
    const char* app;
    // Compared with the kind string the SimObject was constructed with.
    const char* object;
    // Unique only together with app and object: in Word, 1105 is Close on a Document but Quit on
    // the Application.
    DISPID id;
    // Selects the branch in Perform and is the key into the scripted failures. A script names no
    // object, which works because no application here has two rows with the same name.
    const char* name;
    bool property;  // DISPATCH_PROPERTYGET, else DISPATCH_METHOD
    // When set, each argument must arrive as VT_BYREF|VT_VARIANT, and its rule is checked against
    // the VARIANT it points to.
    bool byReference;
    // One token per argument, separated by blanks, in the order a caller would write them; an
    // empty string means the call takes none.
    const char* arguments;
};

// A new row also needs a branch in Perform; without one the call is traced and answered with S_OK
// while the result stays untouched.
const MemberRule kRules[] = {
    {"word", "Application", 6, "Documents", true, false, ""},
    {"word", "Documents", 12, "Open", false, true, "in i2:0 i2:1 i2:0 - - i2:0 - - -"},
    {"word", "Document", 102, "SaveAs", false, true, "out i2:2|8 i2:0 - i2:0 - i2:0 i2:0 i2:0 i2:0 i2:0"},
    {"word", "Document", 1105, "Close", false, true, "i2:0 - -"},
    {"word", "Application", 1105, "Quit", false, true, "i2:0 - -"},
    {"powerpoint", "Application", 2001, "Presentations", true, false, ""},
    {"powerpoint", "Presentations", 2004, "Open", false, false, "in i4:1 i4:0 i4:0"},
    {"powerpoint", "Presentation", 2036, "SaveAs", false, false, "out i4:6 i4:0"},
    {"powerpoint", "Presentation", 2039, "Close", false, false, ""},
    {"powerpoint", "Presentations", 11, "Count", true, false, ""},
    {"powerpoint", "Application", 2021, "Quit", false, false, ""},
    {"excel", "Application", 572, "Workbooks", true, false, ""},
    {"excel", "Workbooks", 682, "Open", false, false, "in i2:0 i2:1 - - i2:0 i2:0 - - i2:0 i2:0 - i2:0"},
    {"excel", "Application", 307, "ActiveSheet", true, false, ""},
    {"excel", "Worksheet", 284, "SaveAs", false, false, "out i2:6 - i2:0 i2:0 i2:0 i2:0 - -"},
    {"excel", "Application", 308, "ActiveWorkbook", true, false, ""},
    {"excel", "Workbook", 277, "Close", false, false, "i2:0 - -"},
    {"excel", "Application", 302, "Quit", false, false, ""},
};

// Splits at runs of white space, so the empty rule text of a call without arguments yields an
// empty list.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

// A null pointer, which is how an empty BSTR may arrive, gives an empty string. The size reported
// for length -1 counts the terminating null, so the last character is cut off again; after a
// failed conversion the one-character buffer shrinks to empty the same way.
std::string ToAnsi(const wchar_t* text) {
    if (text == nullptr) return {};
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(ansi.size() - 1);
    return ansi;
}

// The caller owns the returned BSTR. The converted size includes the terminator, and passing
// c_str() makes SysAllocString stop there, so no extra null ends up inside the string.
BSTR ToBstr(const std::string& ansi) {
    int size = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), size);
    return SysAllocString(wide.c_str());
}

// Eight digits with leading zeros, so E_FAIL is traced as 0x80004005; with prefix and terminator
// that takes 11 of the 16 characters.
std::string Hex(HRESULT code) {
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty one; Open
// therefore checks for existence first.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces an existing file. A path that cannot be opened puts the stream in a failed state and
// gives false.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Keeps the trailing separator: "C:\out\page.htm" gives "C:\out\". For a bare file name
// find_last_of returns npos, adding 1 wraps to 0, and the result is empty, meaning the current
// folder.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

struct ScriptedFailure {
    // Applies when the script has a "partial" line for the member but no "fail" line: the call
    // then fails with E_FAIL.
    HRESULT code = E_FAIL;
    std::string description;
    bool partial = false;
};

// ---- the server's state ------------------------------------------------

class SimObject;

// Holds the state shared by the objects of the one application being played. COM is initialised
// multithreaded, so calls can arrive on different threads; Invoke, CreateApplication and the
// object counting hold mutex_ while they use that state. SimObject and Factory keep almost nothing
// themselves and forward here.
class Server {
public:
    bool Start(const std::string& appName, const std::string& folder);
    const SimApp& App() const { return *app_; }
    void Trace(const std::string& line);
    HRESULT CreateApplication(REFIID iid, void** object);
    HRESULT Invoke(SimObject& object, DISPID id, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument);
    void ObjectMade();
    void ObjectGone(const std::string& kind);
    HANDLE Done() const { return done_; }
    HANDLE Created() const { return created_; }

private:
    HRESULT Perform(const MemberRule& rule, SimObject& object, const std::vector<VARIANT*>& arguments,
                    VARIANT* result, EXCEPINFO* exception);
    HRESULT Fail(const std::string& member, EXCEPINFO* exception, const std::string& line);
    HRESULT Exception(EXCEPINFO* exception, HRESULT code, const std::string& description);
    std::string CheckArguments(const MemberRule& rule, const std::vector<VARIANT*>& arguments, UINT* badArgument,
                               std::string& rendered, HRESULT& refusal);
    void ReturnObject(VARIANT* result, const char* kind);
    std::string SaveOutput(const std::string& input, const std::string& output, int format, bool partial);
    void ReadScenario();

    // Recursive because locked methods call others that lock again: Invoke calls Trace, and
    // ReturnObject beneath it constructs a SimObject, whose constructor calls ObjectMade.
    std::recursive_mutex mutex_;
    const SimApp* app_ = nullptr;
    std::string folder_;
    HRESULT createResult_ = S_OK;
    // Filled by ReadScenario before the class is registered and keyed by member name alone, such
    // as "SaveAs".
    std::map<std::string, ScriptedFailure> failures_;
    long otherPresentations_ = 0;
    // Raised by a successful Open and lowered by Close in PowerPoint; Count adds it to the
    // scripted number.
    long ourPresentations_ = 0;
    bool created_once_ = false;
    bool quit_ = false;
    // Counts objects, not references: a Workbook on which the client holds three references counts
    // once.
    int liveObjects_ = 0;
    // Path and content of the file opened last. SaveAs converts from this path, and the content is
    // compared with the file again at the end to show that it was left alone.
    std::string inputPath_, inputBytes_;
    // Manual reset, so a signal given before WinMain starts waiting is not lost and stays set.
    HANDLE done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE created_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

Server g_server;

// One class plays each kind of object; kind_ alone decides which rows of kRules it answers. Its
// lifetime is plain COM counting, and the server is told of construction and of deletion.
class SimObject final : public IDispatch {
public:
    explicit SimObject(const char* kind) : kind_(kind) { g_server.ObjectMade(); }
    const std::string& Kind() const { return kind_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            // Copied first because kind_ dies with the object, while ObjectGone still needs the
            // name for its trace line.
            std::string kind = kind_;
            delete this;
            // Comes after the delete and may signal the end of the server, so nothing of this
            // object may be touched from here on.
            g_server.ObjectGone(kind);
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        g_server.Trace("REJECTED " + kind_ + " GetTypeInfoCount");
        if (count != nullptr) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        g_server.Trace("REJECTED " + kind_ + " GetTypeInfo");
        if (info != nullptr) *info = nullptr;
        return E_NOTIMPL;
    }
    // Reached by a client that binds by name instead of by dispatch id. The ids are still filled
    // with DISPID_UNKNOWN, so the caller does not read leftover values.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        g_server.Trace("REJECTED " + kind_ + " GetIDsOfNames " + (count > 0 ? ToAnsi(names[0]) : std::string()));
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT* badArgument) override {
        return g_server.Invoke(*this, id, flags, parameters, result, exception, badArgument);
    }

private:
    std::string kind_;
    // The first reference belongs to whoever called new: ReturnObject passes it on to the client,
    // and CreateApplication gives it back once QueryInterface has taken its own.
    LONG references_ = 1;
};

// Lives in a static of WinMain until the process ends, so its reference counts are fixed numbers,
// QueryInterface need not count, and it does not enter liveObjects_.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return g_server.CreateApplication(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Must succeed before App() is used, since app_ stays null for an unknown name. The folder gets
// its closing backslash before ReadScenario and Trace append file names to it; an empty folder is
// left empty and means the current one.
bool Server::Start(const std::string& appName, const std::string& folder) {
    for (const SimApp& app : officesim::kSimApps)
        if (appName == app.name) app_ = &app;
    folder_ = folder;
    if (!folder_.empty() && folder_.back() != '\\') folder_ += '\\';
    if (app_ == nullptr) return false;
    ReadScenario();
    return true;
}

// Without a script the loop does not run and the defaults stand: creation succeeds, no call fails
// and no other presentations are shown. Lines with an unknown first word are ignored.
void Server::ReadScenario() {
    std::ifstream in(folder_ + "scenario.txt");
    for (std::string line; std::getline(in, line);) {
        // The stream is in text mode, but a line ending in a doubled carriage return would still
        // leave one behind, which would stick to the member name or description.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string verb, member, code;
        words >> verb;
        if (verb == "create") {
            words >> code;
            // Base 0 accepts 0x80004005 as well as decimal. The value is read as unsigned because
            // failure codes have the top bit set and would not fit a signed long.
            createResult_ = static_cast<HRESULT>(std::strtoul(code.c_str(), nullptr, 0));
        } else if (verb == "fail") {
            words >> member >> code;
            // Creates the entry or reuses the one a "partial" line made, so the two lines may come
            // in either order.
            ScriptedFailure& failure = failures_[member];
            failure.code = static_cast<HRESULT>(std::strtoul(code.c_str(), nullptr, 0));
            // Takes the rest of the line with its inner blanks, after skipping those in front.
            // With no text the description stays empty, and Fail then returns the bare code.
            std::getline(words >> std::ws, failure.description);
        } else if (verb == "partial") {
            words >> member;
            failures_[member].partial = true;
        } else if (verb == "presentations") {
            words >> otherPresentations_;
        }
    }
}

// OPEN_ALWAYS creates the file on the first line. With FILE_APPEND_DATA as the only access, each
// write lands at the current end of the file, so lines of the test and of the server do not
// overwrite each other.
void Server::Trace(const std::string& line) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Opened for each line, shared: the test appends its own lines too.
    HANDLE file = CreateFileA((folder_ + "trace.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

void Server::ObjectMade() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++liveObjects_;
}

// Runs after the object is deleted. While others live it only traces; the last one also checks the
// input, writes the closing line and wakes WinMain, in that order, so the trace is complete before
// the process ends.
void Server::ObjectGone(const std::string& kind) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Trace("release " + kind);
    if (--liveObjects_ > 0) return;
    // An empty path means no Open succeeded. An input deleted meanwhile reads as empty and counts
    // as changed unless it was empty before.
    if (!inputPath_.empty() && ReadFileBytes(inputPath_) != inputBytes_) Trace("REJECTED input changed");
    Trace(quit_ ? "end" : "released without Quit");
    SetEvent(done_);
}

// Three outcomes: the scripted failure, which also ends the server because no object will ever be
// released; a refusal if an application was already made; or a new Application object.
HRESULT Server::CreateApplication(REFIID iid, void** object) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *object = nullptr;
    if (createResult_ != S_OK) {
        Trace("create -> " + Hex(createResult_));
        SetEvent(done_);
        return createResult_;
    }
    if (created_once_) {
        Trace("REJECTED second application");
        return CO_E_SERVER_STOPPING;
    }
    created_once_ = true;
    Trace("create " + std::string(app_->progId));
    SetEvent(created_);
    auto* application = new SimObject("Application");
    // The new object holds one reference, a successful QueryInterface makes it two and the Release
    // below leaves the client's one. For an interface it does not offer, that Release drops the
    // count to zero, which deletes the object and ends the server.
    HRESULT result = application->QueryInterface(iid, object);
    application->Release();
    return result;
}

// Puts the code into scode and returns DISP_E_EXCEPTION, as Automation expects; the two strings
// then belong to the caller. Without a structure to fill, the code itself is returned. Clearing
// first keeps the help and deferred fill-in fields null.
HRESULT Server::Exception(EXCEPINFO* exception, HRESULT code, const std::string& description) {
    if (exception == nullptr) return code;
    *exception = EXCEPINFO{};
    exception->scode = code;
    exception->bstrSource = ToBstr(app_->progId);
    exception->bstrDescription = ToBstr(description);
    return DISP_E_EXCEPTION;
}

// Returns an empty string if the arguments fit, else the reason for the trace, with the code for
// the client in refusal. Along the way it builds the argument list for the trace in rendered; for
// Excel's Close that is "0, -, -". Invoke uses rendered only on success.
std::string Server::CheckArguments(const MemberRule& rule, const std::vector<VARIANT*>& arguments,
                                   UINT* badArgument, std::string& rendered, HRESULT& refusal) {
    const std::vector<std::string> expected = Tokens(rule.arguments);
    if (arguments.size() != expected.size()) {
        refusal = DISP_E_BADPARAMCOUNT;
        return std::to_string(arguments.size()) + " arguments, expected " + std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        VARIANT* argument = arguments[i];
        auto refuse = [&](const std::string& why) {
            refusal = DISP_E_TYPEMISMATCH;
            // The client counts in rgvarg, which runs backwards: the second of 11 arguments has i
            // = 1 and is reported as index 9.
            if (badArgument != nullptr) *badArgument = static_cast<UINT>(arguments.size() - 1 - i);
            return "argument " + std::to_string(i + 1) + ": " + why;
        };
        if (rule.byReference) {
            if (argument->vt != (VT_BYREF | VT_VARIANT) || argument->pvarVal == nullptr)
                return refuse("vt " + std::to_string(argument->vt) + ", expected VT_BYREF|VT_VARIANT");
            argument = argument->pvarVal;
        }
        const std::string& want = expected[i];
        if (i > 0) rendered += ", ";
        if (want == "in" || want == "out") {
            if (argument->vt != VT_BSTR) return refuse("vt " + std::to_string(argument->vt) + ", expected VT_BSTR");
            rendered += "\"" + ToAnsi(argument->bstrVal) + "\"";
        } else if (want == "-") {
            // Automation marks an omitted optional argument as VT_ERROR with this code; VT_EMPTY
            // or a null is refused.
            if (argument->vt != VT_ERROR || argument->scode != DISP_E_PARAMNOTFOUND)
                return refuse("vt " + std::to_string(argument->vt) + ", expected omitted");
            rendered += "-";
        } else {
            // The width must match exactly: a VT_I4 holding 0 is refused where the rule says i2:0.
            VARTYPE type = want.compare(0, 3, "i2:") == 0 ? VT_I2 : VT_I4;
            if (argument->vt != type)
                return refuse("vt " + std::to_string(argument->vt) + ", expected " + (type == VT_I2 ? "VT_I2" : "VT_I4"));
            long value = type == VT_I2 ? argument->iVal : argument->lVal;
            bool allowed = false;
            // For "i2:2|8" this leaves "2|8", tried as 2 and then 8; the value passes if one of
            // them is equal.
            std::istringstream values(want.substr(3));
            for (std::string one; std::getline(values, one, '|');)
                if (std::strtol(one.c_str(), nullptr, 10) == value) allowed = true;
            if (!allowed) return refuse("value " + std::to_string(value) + ", expected " + want.substr(3));
            rendered += std::to_string(value);
        }
    }
    return {};
}

// Checks in a fixed order: dispatch id, call kind, named arguments, then the arguments themselves.
// Only a call that passes them reaches the scripted failures and Perform, so a wrong call is
// traced as rejected even if its member is scripted to fail.
HRESULT Server::Invoke(SimObject& object, DISPID id, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                       EXCEPINFO* exception, UINT* badArgument) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const MemberRule* rule = nullptr;
    for (const MemberRule& candidate : kRules)
        if (app_->name == std::string(candidate.app) && object.Kind() == candidate.object && candidate.id == id)
            rule = &candidate;
    const std::string call = object.Kind() + "." + (rule != nullptr ? rule->name : std::to_string(id));
    if (rule == nullptr) {
        Trace("REJECTED " + call + ": unknown dispatch id");
        return DISP_E_MEMBERNOTFOUND;
    }
    const WORD wanted = rule->property ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    // An exact comparison: a client that sends DISPATCH_METHOD and DISPATCH_PROPERTYGET together,
    // 3 in all, is refused too.
    if (flags != wanted) {
        Trace("REJECTED " + call + ": flags " + std::to_string(flags) + ", expected " + std::to_string(wanted));
        return DISP_E_MEMBERNOTFOUND;
    }
    if (parameters == nullptr || parameters->cNamedArgs != 0) {
        Trace("REJECTED " + call + ": named arguments");
        return DISP_E_BADPARAMCOUNT;
    }
    std::vector<VARIANT*> arguments;
    // Automation passes arguments last first. Reading rgvarg from its end puts them in the order
    // of the rules, so arguments[0] is the file name for Open and SaveAs. The pointers refer to
    // the caller's VARIANTs, which stay the caller's.
    for (UINT i = parameters->cArgs; i > 0; --i) arguments.push_back(&parameters->rgvarg[i - 1]);
    std::string rendered;
    HRESULT refusal = S_OK;
    std::string problem = CheckArguments(*rule, arguments, badArgument, rendered, refusal);
    if (!problem.empty()) {
        Trace("REJECTED " + call + ": " + problem);
        return refusal;
    }
    const std::string line = rule->property ? call : call + "(" + rendered + ")";
    auto scripted = failures_.find(rule->name);
    // A scripted code of 0 is S_OK and lets the call go through as normal.
    if (scripted != failures_.end() && scripted->second.code != S_OK) {
        // Must come before Fail, so that the half-written file is already there when the client
        // sees the error. CheckArguments has passed, so both arguments exist and have the expected
        // types.
        if (scripted->second.partial && std::string(rule->name) == "SaveAs") {
            VARIANT* target = rule->byReference ? arguments[0]->pvarVal : arguments[0];
            VARIANT* format = rule->byReference ? arguments[1]->pvarVal : arguments[1];
            SaveOutput(inputPath_, ToAnsi(target->bstrVal), format->vt == VT_I2 ? format->iVal : format->lVal, true);
        }
        return Fail(rule->name, exception, line);
    }
    Trace(line);
    return Perform(*rule, object, arguments, result, exception);
}

// Traces the call with its code, as in "Workbook.Close(0, -, -) -> 0x80004005". The lookup finds
// the entry Invoke has just seen.
HRESULT Server::Fail(const std::string& member, EXCEPINFO* exception, const std::string& line) {
    const ScriptedFailure& failure = failures_[member];
    Trace(line + " -> " + Hex(failure.code));
    if (failure.description.empty()) return failure.code;
    return Exception(exception, failure.code, failure.description);
}

// Hands the object's first reference to the VARIANT, and the client releases it from there. If the
// client wants no result, the object is released at once, which still leaves a release line in the
// trace.
void Server::ReturnObject(VARIANT* result, const char* kind) {
    auto* object = new SimObject(kind);
    if (result == nullptr) {
        object->Release();
        return;
    }
    VariantInit(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
}

// Reads the input again from disk and converts it as the played application would; format matters
// only for Word, where 8 gives HTML with a picture and 2 gives plain text. Returns an empty string
// on success, else the problem.
std::string Server::SaveOutput(const std::string& input, const std::string& output, int format, bool partial) {
    const std::string bytes = ReadFileBytes(input);
    std::string saved;
    bool picture = false;
    if (std::string(app_->name) == "word") {
        auto paragraphs = officesim::WordParagraphs(input, bytes);
        picture = format == 8;
        saved = picture ? officesim::WordHtml(paragraphs) : officesim::WordText(paragraphs);
    } else if (std::string(app_->name) == "powerpoint") {
        saved = officesim::PresentationRtf(bytes);
    } else {
        saved = officesim::ActiveSheetCsv(bytes);
    }
    // Half the bytes, rounded down: 41 become 20. The picture below is still written whole.
    if (partial) saved.resize(saved.size() / 2);
    if (!WriteFileBytes(output, saved)) return "cannot write " + output;
    // The page made by WordHtml refers to the picture by this bare name, so it must lie in the
    // same folder as the page.
    if (picture) WriteFileBytes(FolderOf(output) + "image001.gif", officesim::PictureGif());
    return {};
}

// Carries out a call that Invoke has checked and traced, still under its lock. That is why the
// arguments are used here without further tests of count or type.
HRESULT Server::Perform(const MemberRule& rule, SimObject& object, const std::vector<VARIANT*>& arguments,
                        VARIANT* result, EXCEPINFO* exception) {
    const std::string name = rule.name;
    auto text = [&](std::size_t i) {
        return ToAnsi((rule.byReference ? arguments[i]->pvarVal : arguments[i])->bstrVal);
    };
    if (name == "Documents" || name == "Presentations" || name == "Workbooks") {
        ReturnObject(result, rule.name);
    } else if (name == "Open") {
        const std::string input = text(0);
        // Checked before any state changes, so after a failed Open the previous input remains the
        // one that SaveAs converts.
        if (GetFileAttributesA(input.c_str()) == INVALID_FILE_ATTRIBUTES)
            return Exception(exception, 0x800A13E9, "The document " + input + " could not be found.");
        inputPath_ = input;
        inputBytes_ = ReadFileBytes(input);
        const char* kinds[] = {"Document", "Presentation", "Workbook"};
        const std::string app = app_->name;
        ReturnObject(result, kinds[app == "word" ? 0 : app == "powerpoint" ? 1 : 2]);
        // With "presentations 2" in the script, Count gives 3 after this and 2 again once Close
        // came.
        if (app == "powerpoint") ++ourPresentations_;
    } else if (name == "SaveAs") {
        VARIANT* format = rule.byReference ? arguments[1]->pvarVal : arguments[1];
        std::string problem =
            SaveOutput(inputPath_, text(0), format->vt == VT_I2 ? format->iVal : format->lVal, false);
        if (!problem.empty()) return Exception(exception, E_FAIL, problem);
    } else if (name == "Close") {
        if (object.Kind() == "Presentation") --ourPresentations_;
    } else if (name == "Count") {
        if (result != nullptr) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = otherPresentations_ + ourPresentations_;
        }
    } else if (name == "ActiveSheet") {
        ReturnObject(result, "Worksheet");
    } else if (name == "ActiveWorkbook") {
        ReturnObject(result, "Workbook");
    } else if (name == "Quit") {
        // Only noted here; the server runs on until the last object is released, and then the flag
        // makes the closing trace line "end".
        quit_ = true;
    }
    return S_OK;
}

}  // namespace

// Exit code 2 means unusable arguments, 1 that COM could not be set up, 0 that the server ran,
// even if it timed out.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    // The program's own path counts as the first argument, so 3 covers APP and FOLDER; the
    // "-Embedding" that COM appends is not looked at.
    if (arguments == nullptr || count < 3) return 2;
    if (!g_server.Start(ToAnsi(arguments[1]), ToAnsi(arguments[2]))) return 2;
    LocalFree(arguments);

    // The multithreaded apartment lets COM deliver calls on its own threads, so this thread can
    // simply wait without a message loop.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    static Factory factory;
    DWORD cookie = 0;
    // Single use: each plug-in's creation starts a server of its own, as
    // Office starts anew after it was told to quit.
    HRESULT registered = CoRegisterClassObject(g_server.App().clsid, &factory, CLSCTX_LOCAL_SERVER,
                                               REGCLS_SINGLEUSE, &cookie);
    // Start has already set the folder, so this failure can be traced for the test to see.
    if (FAILED(registered)) {
        g_server.Trace("REJECTED class registration " + Hex(registered));
        CoUninitialize();
        return 1;
    }
    // A client that went away without releasing must not leave us running.
    if (WaitForSingleObject(g_server.Done(), 60000) != WAIT_OBJECT_0) g_server.Trace("end: timed out");
    // Done before COM is shut down, and only once the wait is over, so that the class stays
    // available until the client has come.
    CoRevokeClassObject(cookie);
    // Lets the last release's answer reach the client before the process goes.
    Sleep(20);
    CoUninitialize();
    return 0;
}
