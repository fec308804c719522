/*
 * Carries out the engine's file and memory calls with POSIX system calls and the C library. The
 * table's entries are lambdas without captures, so those that need the PosixHost find it through
 * the user pointer, which the constructor sets to the object's own address. The environment's
 * remove and replace calls cast that same pointer, so they must be used together with this class's
 * table.
 */
#include "PosixHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ebook::bench {
namespace {

// Undoes FileOf. A null file gives -1, which the system calls refuse as a bad descriptor.
int Descriptor(HostFile* file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }

// One is added because descriptor 0 is valid but would otherwise become a null pointer, which
// stands for failure: 0 travels as 1, 3 as 4.
HostFile* FileOf(int descriptor) {
    return descriptor < 0 ? nullptr : reinterpret_cast<HostFile*>(static_cast<std::intptr_t>(descriptor) + 1);
}

}  // namespace

PosixHost::PosixHost(std::string prefix, std::string folder) : PosixHost() {
    prefix_ = std::move(prefix);
    folder_ = std::move(folder);
}

PosixHost::PosixHost() {
    table_.userData = this;
    table_.open = [](void* user, const char* path, int mode) {
        auto* self = static_cast<PosixHost*>(user);
        ++self->calls_;
        const int flags = mode == kOpenRead ? O_RDONLY : mode == kOpenCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR | O_CREAT;
        return FileOf(open(self->Path(path).c_str(), flags, 0644));
    };
    table_.close = [](void* user, HostFile* file) {
        // Erased before the close, since the system reuses descriptor numbers and an ordinary file
        // given this one later would be counted as scratch.
        static_cast<PosixHost*>(user)->temporaries_.erase(Descriptor(file));
        return close(Descriptor(file)) == 0 ? 1 : 0;
    };
    table_.seek = [](void* user, HostFile* file, std::int32_t distance, int origin) {
        ++static_cast<PosixHost*>(user)->calls_;
        const int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
        const off_t at = lseek(Descriptor(file), distance, whence);
        // A position past INT32_MAX does not fit the result and is reported like a failed seek.
        return at < 0 || at > INT32_MAX ? -1 : static_cast<std::int32_t>(at);
    };
    table_.read = [](void* user, HostFile* file, std::int32_t count, void* buffer) {
        ++static_cast<PosixHost*>(user)->calls_;
        return count < 0 ? -1
                         : static_cast<std::int32_t>(read(Descriptor(file), buffer, static_cast<std::size_t>(count)));
    };
    table_.write = [](void* user, HostFile* file, std::int32_t count, const void* buffer) {
        auto* self = static_cast<PosixHost*>(user);
        ++self->calls_;
        if (count < 0) return -1;
        const int descriptor = Descriptor(file);
        const auto written = static_cast<std::int32_t>(write(descriptor, buffer, static_cast<std::size_t>(count)));
        if (written > 0 && self->temporaries_.count(descriptor)) {
            self->scratchWritten_ += written;
            // The position after the write, not a sum: 100 bytes, a seek to 0 and 40 more give 140
            // written but 100 reached.
            const long long end = lseek(descriptor, 0, SEEK_CUR);
            if (end > self->scratchReached_) self->scratchReached_ = end;
        }
        return written;
    };
    table_.temporaryFile = [](void* user) {
        auto* self = static_cast<PosixHost*>(user);
        ++self->calls_;
        char path[] = "/tmp/ebook-convert-XXXXXX";
        const int descriptor = mkstemp(path);
        if (descriptor >= 0) {
            unlink(path);
            self->temporaries_.insert(descriptor);
        }
        return FileOf(descriptor);
    };
    // malloc(0) may give null, which would look like a failed allocation.
    table_.allocate = [](void*, std::uint32_t size) { return std::malloc(size ? size : 1); };
    table_.free = [](void*, void* block) {
        std::free(block);
        return 1;
    };
    table_.progress = [](void*, int, void*) { return 1; };
}

EngineEnvironment PosixHost::Environment() const {
    EngineEnvironment environment = DefaultEnvironment();
    environment.clock = [] { return std::uint32_t{0xC0FFEE01}; };
    environment.removeFile = [](void* user, const char* path) {
        return std::remove(static_cast<PosixHost*>(user)->Path(path).c_str()) == 0;
    };
    environment.replaceFile = [](void* user, const char* from, const char* to) {
        const auto* self = static_cast<PosixHost*>(user);
        return std::rename(self->Path(from).c_str(), self->Path(to).c_str()) == 0;
    };
    return environment;
}

std::string PosixHost::Path(const char* path) const {
    const std::string given(path);
    // With prefix "C:\in\" and folder "/tmp/x", "C:\in\a.htm" becomes "/tmp/x/a.htm". The match is
    // case-sensitive, and other paths pass unchanged.
    if (prefix_.empty() || given.compare(0, prefix_.size(), prefix_) != 0) return given;
    return folder_ + "/" + given.substr(prefix_.size());
}

}  // namespace ebook::bench
