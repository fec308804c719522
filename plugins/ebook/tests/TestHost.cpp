/*
 * Plays the host for the code under test: the constructor fills a table of callbacks that lead
 * back to this object through userData. Open files are heap-allocated Handles given out as opaque
 * HostFile pointers, each working on a byte vector in memory; changes to a disk file are written
 * back when it is closed. Most operations count their call first and fail if that call was chosen
 * in faults. Counts of handles, blocks and bytes go up and down with each pair of calls, so a test
 * can spot leaks.
 */
#include "TestHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "plugins/shell/ScratchFile.h"

namespace ebook::test {

Bytes ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteDiskFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct TestHost::Handle {
    std::string path;  // empty for a temporary file
    bool temporary = false;
    bool onDisk = false;
    bool dirty = false;
    // For a memory file this is the same vector that memoryFiles_ holds, so writes show at once;
    // disk and temporary files have a vector of their own.
    std::shared_ptr<Bytes> data;
    // May lie beyond the end of the data after a seek.
    std::size_t position = 0;
};

namespace {

// Drive M: is in memory too, so linked sites can have paths a link may open.
bool IsMemoryPath(const std::string& path) { return path.rfind("mem:", 0) == 0 || path.rfind("M:\\", 0) == 0; }

bool DiskFileExists(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

// Counts before comparing, so a failAt of 3 fails the third call alone and later calls work again.
// Zero never matches, because the counter is at least 1 by then.
bool Hit(int& counter, int failAt) { return ++counter == failAt; }

TestHost* Self(void* user) { return static_cast<TestHost*>(user); }
TestHost::Handle* H(HostFile* file) { return reinterpret_cast<TestHost::Handle*>(file); }
HostFile* F(TestHost::Handle* handle) { return reinterpret_cast<HostFile*>(handle); }

}  // namespace

TestHost::TestHost() {
    // The lambdas capture nothing, as plain function pointers require, so the object travels as
    // userData. The table is therefore valid only while this host lives.
    table_.userData = this;
    table_.open = [](void* u, const char* path, int mode) { return F(Self(u)->Open(path, mode)); };
    table_.close = [](void* u, HostFile* f) { return Self(u)->Close(H(f)); };
    table_.seek = [](void* u, HostFile* f, std::int32_t d, int o) { return Self(u)->Seek(H(f), d, o); };
    table_.read = [](void* u, HostFile* f, std::int32_t n, void* b) { return Self(u)->Read(H(f), n, b); };
    table_.write = [](void* u, HostFile* f, std::int32_t n, const void* b) { return Self(u)->Write(H(f), n, b); };
    table_.temporaryFile = [](void* u) { return F(Self(u)->Temporary()); };
    table_.allocate = [](void* u, std::uint32_t size) { return Self(u)->Allocate(size); };
    table_.free = [](void* u, void* block) {
        Self(u)->Free(block);
        return 1;
    };
    table_.progress = [](void* u, int stage, void* argument) { return Self(u)->Progress(stage, argument); };
}

// The remove and replace callbacks cast their first argument to TestHost, so they must be given
// the same user pointer as the table's slots.
EngineEnvironment TestHost::Environment(const ContentConverters* converters) const {
    return {converters, [] { return kTestClock; },
            [](void* u, const char* path) { return Self(u)->Remove(path); },
            [](void* u, const char* from, const char* to) { return Self(u)->Replace(from, to); }};
}

void TestHost::PutFile(const std::string& path, const Bytes& bytes) {
    if (IsMemoryPath(path))
        memoryFiles_[path] = std::make_shared<Bytes>(bytes);
    else
        WriteDiskFile(path, bytes);
}

bool TestHost::Exists(const std::string& path) const {
    return IsMemoryPath(path) ? memoryFiles_.count(path) != 0 : DiskFileExists(path);
}

// A missing file gives empty bytes, just as an empty one does; Exists tells them apart.
Bytes TestHost::File(const std::string& path) const {
    if (!IsMemoryPath(path)) return ReadDiskFile(path);
    auto it = memoryFiles_.find(path);
    return it == memoryFiles_.end() ? Bytes{} : *it->second;
}

bool TestHost::Remove(const std::string& path) {
    if (IsMemoryPath(path)) return memoryFiles_.erase(path) != 0;
    return std::remove(path.c_str()) == 0;
}

// The source path alone decides between memory and disk. In memory the bytes change their name
// without being copied, any earlier file at the target is replaced, and a missing source leaves
// the target as it was.
bool TestHost::Replace(const std::string& from, const std::string& to) {
    if (Hit(calls.replace, faults.replace)) return false;
    if (!IsMemoryPath(from)) return plugin_shell::ReplaceWithCLibrary(from, to);
    auto found = memoryFiles_.find(from);
    if (found == memoryFiles_.end()) return false;
    memoryFiles_[to] = found->second;
    memoryFiles_.erase(from);
    return true;
}

TestHost::Handle* TestHost::Open(const char* path, int mode) {
    // Recorded ahead of the checks, so failed opens are listed too.
    openedPaths.push_back(path);
    if (Hit(calls.open, faults.open) || mode < kOpenRead || mode > kOpenReadWrite) return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->path = path;
    handle->onDisk = !IsMemoryPath(path);
    const bool exists = Exists(path);
    // Only reading needs the file to exist; the other modes create it.
    if (mode == kOpenRead && !exists) return nullptr;
    if (handle->onDisk) {
        // A disk file is loaded whole, so this handle does not see later changes made to the file
        // by others.
        handle->data = std::make_shared<Bytes>(mode == kOpenCreate ? Bytes{} : File(path));
        // Created at once, as an operating system would.
        if (mode != kOpenRead && (mode == kOpenCreate || !exists)) WriteDiskFile(path, *handle->data);
    } else {
        // The lookup adds the entry, so the file exists from here on. Creating swaps in a new
        // vector instead of clearing the old one, which leaves other open handles with their
        // contents.
        auto& slot = memoryFiles_[path];
        if (!slot || mode == kOpenCreate) slot = std::make_shared<Bytes>();
        handle->data = slot;
    }
    ++openHandles;
    return handle.release();
}

int TestHost::Close(Handle* file) {
    // A file that was never written to is not rewritten. The bytes of a temporary file go away
    // with its handle.
    if (file->onDisk && file->dirty) WriteDiskFile(file->path, *file->data);
    --openHandles;
    delete file;
    return 1;
}

// An unknown origin gives a base of -1 and fails, as does a target before the start; the position
// then stays put. In a 100-byte file, -10 from the end gives 90. The sum is made in 64 bits so
// that it cannot overflow.
std::int32_t TestHost::Seek(Handle* file, std::int32_t distance, int origin) {
    if (Hit(calls.seek, faults.seek)) return -1;
    std::int64_t base = origin == kSeekStart ? 0
                        : origin == kSeekCurrent ? static_cast<std::int64_t>(file->position)
                        : origin == kSeekEnd     ? static_cast<std::int64_t>(file->data->size())
                                                 : -1;
    if (base < 0 || base + distance < 0) return -1;
    file->position = static_cast<std::size_t>(base + distance);
    return static_cast<std::int32_t>(file->position);
}

std::int32_t TestHost::Read(Handle* file, std::int32_t count, void* buffer) {
    if (Hit(calls.read, faults.read) || count < 0) return -1;
    const Bytes& data = *file->data;
    // Reading at or past the end returns 0, and near the end a short count: 20 bytes asked for at
    // position 90 of 100 return 10.
    std::size_t available = file->position < data.size() ? data.size() - file->position : 0;
    std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(count));
    if (n) std::memcpy(buffer, data.data() + file->position, n);
    file->position += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t TestHost::Write(Handle* file, std::int32_t count, const void* buffer) {
    if (Hit(calls.write, faults.write) || count < 0) return -1;
    Bytes& data = *file->data;
    std::size_t end = file->position + static_cast<std::size_t>(count);
    // Checked before anything changes, so a refused write leaves both data and position untouched.
    if (file->temporary && end > temporaryFileCap) return -1;
    // Grows but never shrinks the file; a gap left by seeking past the end is filled with zeros.
    if (data.size() < end) data.resize(end);
    if (file->temporary) largestTemporaryFile = std::max(largestTemporaryFile, data.size());
    if (count) std::memcpy(data.data() + file->position, buffer, static_cast<std::size_t>(count));
    file->position = end;
    file->dirty = true;
    return count;
}

TestHost::Handle* TestHost::Temporary() {
    if (Hit(calls.temporaryFile, faults.temporaryFile)) return nullptr;
    auto handle = new Handle;
    handle->temporary = true;
    handle->data = std::make_shared<Bytes>();
    ++openHandles;
    return handle;
}

// Each block carries its size in front, for the memory counts.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

// The size is stored in front of the block so that Free can take it off liveBytes. The header is
// as long as the strictest alignment, which keeps the returned pointer as well aligned as malloc's
// own. A request of exactly allocationLimit still succeeds.
void* TestHost::Allocate(std::uint32_t size) {
    if (Hit(calls.allocate, faults.allocate) || size > allocationLimit) return nullptr;
    auto* block = static_cast<std::uint8_t*>(std::malloc(kBlockHeader + size));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    ++liveBlocks;
    liveBytes += size;
    peakBytes = std::max(peakBytes, liveBytes);
    return block + kBlockHeader;
}

// Accepts null, or a pointer from Allocate, whose header lies just before it. Releasing a block
// does not lower peakBytes.
void TestHost::Free(void* block) {
    if (!block) return;
    auto* start = static_cast<std::uint8_t*>(block) - kBlockHeader;
    std::uint32_t size;
    std::memcpy(&size, start, sizeof size);
    --liveBlocks;
    liveBytes -= size;
    std::free(start);
}

int TestHost::Progress(int stage, void* argument) {
    // The argument is read as a 32-bit number for the percent stage alone. The report is stored
    // before the answer is chosen, so a cancelled one is recorded as well.
    reports.push_back({stage, stage == kStagePercent ? *static_cast<std::int32_t*>(argument) : -1, calls.read});
    // Only reports of the chosen stage are counted: with cancelAt at 2 the first gets 1, the
    // second 0, and later ones 1 again.
    if (stage == faults.cancelStage && ++stageSeen_ == faults.cancelAt) return 0;
    return 1;
}

}  // namespace ebook::test
