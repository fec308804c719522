/*
 * Reads the variable's value before replacing it and writes it back on destruction; when no value
 * was kept, the null pointer removes the variable.
 */
#include "ScopedEnvironment.h"

#include <windows.h>

namespace testkit {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    char old[1024];
    DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
    if (length > 0 && length < sizeof old) old_ = std::string(old, length);
    SetEnvironmentVariableA(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    SetEnvironmentVariableA(name_.c_str(), old_ ? old_->c_str() : nullptr);
}

}  // namespace testkit
