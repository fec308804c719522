#pragma once
#include <optional>
#include <string>

namespace testkit {

// Sets an environment variable of this process (inherited by the programs
// it starts) for as long as the object lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace testkit
