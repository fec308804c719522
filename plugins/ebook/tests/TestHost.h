#pragma once
// A host table for native tests: files on disk or in memory ("mem:" paths,
// and paths on drive M: such as M:\site\a.htm), temporary files in memory,
// and failures injected at a chosen call.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConvertDocument.h"
#include "HostIo.h"

namespace ebook::test {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadDiskFile(const std::string& path);
void WriteDiskFile(const std::string& path, const Bytes& bytes);

// A fixed moment so written databases can be compared byte for byte.
constexpr std::uint32_t kTestClock = 0xC0FFEE01;

struct Faults {
    // The n-th call (counted from 1) of an operation fails; 0: never.
    int open = 0;
    int temporaryFile = 0;
    int read = 0;
    int write = 0;
    int seek = 0;
    int allocate = 0;
    int replace = 0;  // moving the finished database into place
    // The n-th report of this stage answers "cancel"; -1: never.
    int cancelStage = -1;
    int cancelAt = 1;
};

struct CallCounts {
    int open = 0, temporaryFile = 0, read = 0, write = 0, seek = 0, allocate = 0, replace = 0;
};

struct ProgressReport {
    int stage;
    int percent;  // -1 for stages without one
    int readsBefore;  // host reads made before the report
};

class TestHost {
public:
    TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const HostIoTable& table() const { return table_; }
    EngineEnvironment Environment(const ContentConverters* converters = &BuiltInConverters()) const;

    void PutFile(const std::string& path, const Bytes& bytes);
    bool Exists(const std::string& path) const;
    Bytes File(const std::string& path) const;

    Faults faults;
    CallCounts calls;
    // Larger allocations fail, as on a host short of memory.
    std::uint32_t allocationLimit = UINT32_MAX;
    // Temporary files cannot grow past this many bytes.
    std::size_t temporaryFileCap = SIZE_MAX;
    std::vector<ProgressReport> reports;
    std::vector<std::string> openedPaths;  // every path handed to open
    int openHandles = 0;
    int liveBlocks = 0;
    // Bytes of host memory held now and at most, and the size the largest
    // temporary file reached.
    std::size_t liveBytes = 0;
    std::size_t peakBytes = 0;
    std::size_t largestTemporaryFile = 0;

    // Implementation of the table's slots.
    struct Handle;
    Handle* Open(const char* path, int mode);
    int Close(Handle* file);
    std::int32_t Seek(Handle* file, std::int32_t distance, int origin);
    std::int32_t Read(Handle* file, std::int32_t count, void* buffer);
    std::int32_t Write(Handle* file, std::int32_t count, const void* buffer);
    Handle* Temporary();
    void* Allocate(std::uint32_t size);
    void Free(void* block);
    int Progress(int stage, void* argument);
    bool Remove(const std::string& path);
    bool Replace(const std::string& from, const std::string& to);

private:
    std::map<std::string, std::shared_ptr<Bytes>> memoryFiles_;
    HostIoTable table_;
    int stageSeen_ = 0;
};

}  // namespace ebook::test
