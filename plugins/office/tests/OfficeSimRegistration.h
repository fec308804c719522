#pragma once
// Registers the stand-in Office server under the three Office ProgIDs in
// the Wine prefix (class ids of our own) for as long as the object lives,
// with one scenario folder that receives its trace. Tests using it hold
// the "registry" lock.
#include <string>
#include <vector>

namespace officetest {

class OfficeSimRegistration {
public:
    // The folder ends with a backslash; it holds "scenario.txt" and
    // "trace.txt".
    explicit OfficeSimRegistration(const std::string& scenarioFolder);
    ~OfficeSimRegistration();
    OfficeSimRegistration(const OfficeSimRegistration&) = delete;
    OfficeSimRegistration& operator=(const OfficeSimRegistration&) = delete;

    bool Registered() const { return registered_; }
    // Takes the ProgIDs and class ids away (the "not installed" case).
    static void Remove();

private:
    bool registered_ = false;
};

// The test program's folder, where the build puts the plug-ins and the
// stand-in, with a trailing backslash.
std::string ProgramFolder();

// The trace lines, in order; empty when there is no trace yet.
std::vector<std::string> ReadTrace(const std::string& scenarioFolder);
// Appends one line, as the stand-in does.
void AppendTrace(const std::string& scenarioFolder, const std::string& line);

}  // namespace officetest
