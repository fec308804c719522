#pragma once
// Drives an Office application through IDispatch by dispatch id, the way
// the Office plug-ins need it: no name lookups, arguments either by value
// or (Word) each by reference as a variant, the first failure's text kept
// for the message buffer. Every object obtained is released on every way
// out: DispatchRef owns one reference.
//
// COM belongs to the caller: the host's thread must have initialised it.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>
#include <vector>

namespace office {

class DispatchRef {
public:
    DispatchRef() = default;
    ~DispatchRef() { Reset(); }
    DispatchRef(const DispatchRef&) = delete;
    DispatchRef& operator=(const DispatchRef&) = delete;

    IDispatch* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Takes over a reference the caller already holds.
    void Attach(IDispatch* object) {
        Reset();
        object_ = object;
    }
    void Reset() {
        if (object_ != nullptr) object_->Release();
        object_ = nullptr;
    }

private:
    IDispatch* object_ = nullptr;
};

// One argument as the Office applications expect it: true and false as
// 16-bit integers 1 and 0, an omitted argument as the error variant
// DISP_E_PARAMNOTFOUND.
class Argument {
public:
    static Argument Text(const std::string& ansi);
    static Argument Bool(bool value);
    static Argument Short(short value);
    static Argument Long(long value);
    static Argument Omitted();

    Argument(Argument&& other) noexcept;
    Argument& operator=(Argument&&) = delete;
    Argument(const Argument&) = delete;
    ~Argument();
    VARIANT& Value() { return value_; }

private:
    Argument();
    VARIANT value_;
};

using Arguments = std::vector<Argument>;

// Arguments in the order the application documents them.
template <typename... Each>
Arguments MakeArguments(Each&&... each) {
    Arguments arguments;
    arguments.reserve(sizeof...(each));
    (arguments.push_back(std::forward<Each>(each)), ...);
    return arguments;
}

enum class Passing { kByValue, kByReference };

// One application's automation session. A call made after a failure still
// runs (the clean-up calls need that), but only the first failure's text is
// kept.
class AutomationSession {
public:
    explicit AutomationSession(const char* progId) : progId_(progId) {}

    // Creates the application object from the ProgID (any server context).
    bool Start();
    IDispatch* Application() const { return application_.Get(); }

    // A property holding an object (DISPATCH_PROPERTYGET, no arguments).
    bool GetObject(IDispatch* object, DISPID id, DispatchRef& result);
    // A property holding a 32-bit integer.
    bool GetLong(IDispatch* object, DISPID id, long& result);
    // A method; its result object, when asked for, lands in *result.
    bool Call(IDispatch* object, DISPID id, Arguments arguments, Passing passing, DispatchRef* result = nullptr);

    bool Failed() const { return failed_; }
    // The application's own description, else the system's text for the
    // error, else "ERROR: <ProgID> call failed (0x........)".
    const std::string& FailureText() const { return failureText_; }

private:
    HRESULT Invoke(IDispatch* object, DISPID id, WORD flags, Arguments& arguments, Passing passing,
                   VARIANT* result);
    bool Record(HRESULT result, EXCEPINFO* exception);

    const char* progId_;
    DispatchRef application_;
    bool failed_ = false;
    std::string failureText_;
};

// The system's text for an error code, without its line break; empty when
// the system has none.
std::string SystemErrorText(HRESULT code);

// Whether COM was initialised on the calling thread. Systems too old to
// answer are taken as initialised: creating the application then reports.
bool ComInitialisedOnThisThread();

}  // namespace office
