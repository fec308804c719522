/*
 * Turns property reads and method calls into IDispatch::Invoke calls and reduces their outcomes to
 * a bool and one failure text. Start has to come first, because it fills the application reference
 * from which callers reach further objects. GetObject, GetLong and Call share one path: Invoke
 * packs the arguments and runs the call, the result is converted, and Record judges the HRESULT.
 * Small owning types hold the variants, strings and references, so early returns release them too.
 */
#include "plugins/office/automation/Automation.h"

#include <objbase.h>

#include <cstdio>

namespace office {

namespace {

// The first call measures and the second converts. With length -1 the size counts the terminator:
// two plain letters give 3, and the final resize cuts the string back to 2.
std::string ToAnsi(const wchar_t* text) {
    if (text == nullptr || *text == L'\0') return {};
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(size - 1));
    return ansi;
}

// Empty input measures 1, the terminator alone, and so ends as an empty string; 0 means the
// conversion failed.
std::wstring ToWide(const std::string& ansi) {
    int size = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

// Frees the strings of an exception record on every way out.
struct ExceptionRecord {
    // Zeroed so that the destructor passes null to SysFreeString, which accepts it, when no
    // exception was filled in.
    EXCEPINFO info{};
    ~ExceptionRecord() {
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
};

// Clearing on destruction releases whatever result the caller did not take over, including an
// object nobody asked for.
struct ResultVariant {
    VARIANT variant;
    ResultVariant() { VariantInit(&variant); }
    ~ResultVariant() { VariantClear(&variant); }
};

// Moves an object result into `result`; a result that is no object is a
// type mismatch.
HRESULT TakeObject(HRESULT outcome, VARIANT& value, DispatchRef& result) {
    if (FAILED(outcome)) return outcome;
    // A property may answer with a null object, which also counts as a mismatch, so success means
    // `result` holds a usable reference.
    if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) return DISP_E_TYPEMISMATCH;
    result.Attach(value.pdispVal);
    value.vt = VT_EMPTY;  // the reference now belongs to result
    return outcome;
}

}  // namespace

// With ALLOCATE_BUFFER the system stores a pointer to its own buffer through the argument, hence
// the cast and the LocalFree. IGNORE_INSERTS is needed because no values are supplied for
// placeholders in the message.
std::string SystemErrorText(HRESULT code) {
    char* text = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length != 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

bool ComInitialisedOnThisThread() {
    using GetApartmentType = HRESULT(WINAPI*)(int*, int*);
    // Looked up at run time so that the module still loads where ole32 lacks this function.
    HMODULE ole32 = GetModuleHandleA("ole32.dll");
    auto query = ole32 != nullptr ? reinterpret_cast<GetApartmentType>(
                                        reinterpret_cast<void*>(GetProcAddress(ole32, "CoGetApartmentType")))
                                  : nullptr;
    if (query == nullptr) return true;
    int type = 0, qualifier = 0;
    return query(&type, &qualifier) != CO_E_NOTINITIALIZED;
}

Argument::Argument() { VariantInit(&value_); }

// The source is reset to empty after its bits are taken; otherwise both destructors would free the
// same string.
Argument::Argument(Argument&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

Argument::~Argument() { VariantClear(&value_); }

Argument Argument::Text(const std::string& ansi) {
    Argument argument;
    std::wstring wide = ToWide(ansi);
    argument.value_.vt = VT_BSTR;
    argument.value_.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return argument;
}

// True is sent as 1, unlike VT_BOOL, where it is -1.
Argument Argument::Bool(bool value) { return Short(value ? 1 : 0); }

Argument Argument::Short(short value) {
    Argument argument;
    argument.value_.vt = VT_I2;
    argument.value_.iVal = value;
    return argument;
}

Argument Argument::Long(long value) {
    Argument argument;
    argument.value_.vt = VT_I4;
    argument.value_.lVal = value;
    return argument;
}

// Holds the place of an optional argument, so that those after it keep their positions.
Argument Argument::Omitted() {
    Argument argument;
    argument.value_.vt = VT_ERROR;
    argument.value_.scode = DISP_E_PARAMNOTFOUND;
    return argument;
}

// A ProgID that is not registered skips the creation, and Record then receives the lookup's error.
bool AutomationSession::Start() {
    CLSID clsid;
    std::wstring progId = ToWide(progId_);
    HRESULT result = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(result)) {
        IDispatch* application = nullptr;
        result = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&application));
        if (SUCCEEDED(result)) application_.Attach(application);
    }
    return Record(result, nullptr);
}

bool AutomationSession::GetObject(IDispatch* object, DISPID id, DispatchRef& result) {
    ResultVariant value;
    Arguments none;
    HRESULT outcome = Invoke(object, id, DISPATCH_PROPERTYGET, none, Passing::kByValue, &value.variant);
    return Record(TakeObject(outcome, value.variant, result), nullptr);
}

bool AutomationSession::GetLong(IDispatch* object, DISPID id, long& result) {
    ResultVariant value;
    Arguments none;
    HRESULT outcome = Invoke(object, id, DISPATCH_PROPERTYGET, none, Passing::kByValue, &value.variant);
    // Converts in place, so a 16-bit 7 arrives as a 32-bit 7. `result` is written only on success.
    if (SUCCEEDED(outcome)) outcome = VariantChangeType(&value.variant, &value.variant, 0, VT_I4);
    if (SUCCEEDED(outcome)) result = value.variant.lVal;
    return Record(outcome, nullptr);
}

// The arguments are held by value and live until the call returns, which keeps the pointers made
// for kByReference valid.
bool AutomationSession::Call(IDispatch* object, DISPID id, Arguments arguments, Passing passing,
                             DispatchRef* result) {
    ResultVariant value;
    HRESULT outcome = Invoke(object, id, DISPATCH_METHOD, arguments, passing, &value.variant);
    if (result != nullptr) outcome = TakeObject(outcome, value.variant, *result);
    return Record(outcome, nullptr);
}

HRESULT AutomationSession::Invoke(IDispatch* object, DISPID id, WORD flags, Arguments& arguments, Passing passing,
                                  VARIANT* result) {
    // After a failed Start the application pointer is null; clean-up calls then end here as an
    // ordinary failure.
    if (object == nullptr) return E_POINTER;
    // IDispatch takes its arguments last first.
    std::vector<VARIANT> packed(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // With three arguments, argument 0 goes to slot 2 and argument 2 to slot 0.
        VARIANT& slot = packed[arguments.size() - 1 - i];
        if (passing == Passing::kByReference) {
            VariantInit(&slot);
            slot.vt = VT_BYREF | VT_VARIANT;
            slot.pvarVal = &arguments[i].Value();
        } else {
            slot = arguments[i].Value();  // a shallow copy: the argument keeps ownership
        }
    }
    DISPPARAMS parameters{packed.empty() ? nullptr : packed.data(), nullptr, static_cast<UINT>(packed.size()), 0};
    ExceptionRecord exception;
    UINT badArgument = 0;
    HRESULT outcome =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, &exception.info, &badArgument);
    if (outcome == DISP_E_EXCEPTION) {
        // Recorded here because the description is freed when this function returns. The caller's
        // own Record then finds failed_ set and just returns false.
        Record(outcome, &exception.info);
    }
    return outcome;
}

bool AutomationSession::Record(HRESULT result, EXCEPINFO* exception) {
    if (SUCCEEDED(result)) return true;
    // Only the first failure is told; a DISP_E_EXCEPTION was recorded with
    // its details inside Invoke already.
    if (failed_) return false;
    failed_ = true;
    HRESULT code = result;
    if (exception != nullptr) {
        // A server may postpone filling in the record, so this must run before any field is read.
        if (exception->pfnDeferredFillIn != nullptr) exception->pfnDeferredFillIn(exception);
        failureText_ = ToAnsi(exception->bstrDescription);
        // The specific code replaces the general DISP_E_EXCEPTION, which stays when scode is 0.
        if (exception->scode != 0) code = exception->scode;
    }
    if (failureText_.empty()) failureText_ = SystemErrorText(code);
    if (failureText_.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: %s call failed (0x%08lX)", progId_, static_cast<unsigned long>(code));
        failureText_ = text;
    }
    return false;
}

}  // namespace office
