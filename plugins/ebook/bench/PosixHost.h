#pragma once
// The system's own files behind the engine's host calls, read and written
// unbuffered as the plug-in's host does on Windows, so that a timed
// conversion pays for each call as the plug-in would. Temporary files are
// unlinked at once. Paths beginning with a given prefix (a drive letter and
// folder, as the engine's own paths are written) are taken from a folder of
// this system instead; every call is counted.
#include <set>
#include <string>

#include "ConvertDocument.h"
#include "HostIo.h"

namespace ebook::bench {

class PosixHost {
public:
    PosixHost();
    PosixHost(std::string prefix, std::string folder);
    PosixHost(const PosixHost&) = delete;
    PosixHost& operator=(const PosixHost&) = delete;

    const HostIoTable& table() const { return table_; }
    // The built-in converters and a fixed moment, so that the books of two
    // builds can be compared; the scratch database is moved and removed
    // under the same paths as the files.
    EngineEnvironment Environment() const;
    long calls() const { return calls_; }
    // The bytes written to temporary files, and how far the largest one grew.
    long long scratchWritten() const { return scratchWritten_; }
    long long scratchReached() const { return scratchReached_; }

private:
    std::string Path(const char* path) const;

    HostIoTable table_;
    std::string prefix_, folder_;
    long calls_ = 0;
    std::set<int> temporaries_;
    long long scratchWritten_ = 0;
    long long scratchReached_ = 0;
};

}  // namespace ebook::bench
