#pragma once
// Small helpers over the host table: owned handles and blocks that are
// released on every way out, and exact reads and writes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "HostIo.h"

namespace ebook {

class ScopedFile {
public:
    ScopedFile(const HostIoTable& host, HostFile* file) : host_(&host), file_(file) {}
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    ~ScopedFile() { Close(); }

    HostFile* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    void Close() {
        if (file_) host_->close(host_->userData, file_);
        file_ = nullptr;
    }

private:
    const HostIoTable* host_;
    HostFile* file_;
};

class ScopedBlock {
public:
    ScopedBlock(const HostIoTable& host, std::uint32_t size)
        : host_(&host), block_(host.allocate(host.userData, size)) {}
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;
    ~ScopedBlock() {
        if (block_) host_->free(host_->userData, block_);
    }

    explicit operator bool() const { return block_ != nullptr; }
    template <typename T>
    T* as() const { return static_cast<T*>(block_); }

private:
    const HostIoTable* host_;
    void* block_;
};

// Moves the first `used` elements of a host block into a new block of
// `capacity` elements; false, with the old block kept, when the host has no
// memory for it.
template <typename T>
bool GrowHostArray(const HostIoTable& host, T*& array, std::uint32_t used, std::uint32_t capacity) {
    auto* grown = static_cast<T*>(host.allocate(host.userData, capacity * static_cast<std::uint32_t>(sizeof(T))));
    if (!grown) return false;
    if (array) {
        std::memcpy(grown, array, used * sizeof(T));
        host.free(host.userData, array);
    }
    array = grown;
    return true;
}

inline bool SeekTo(const HostIoTable& host, HostFile* file, std::int64_t position) {
    if (position < 0 || position > INT32_MAX) return false;
    return host.seek(host.userData, file, static_cast<std::int32_t>(position), kSeekStart) == position;
}

// The file's length; the position is left at the end. -1 on failure.
inline std::int32_t SeekToEnd(const HostIoTable& host, HostFile* file) {
    return host.seek(host.userData, file, 0, kSeekEnd);
}

inline bool ReadExact(const HostIoTable& host, HostFile* file, void* buffer, std::size_t count) {
    return host.read(host.userData, file, static_cast<std::int32_t>(count), buffer) ==
           static_cast<std::int32_t>(count);
}

inline bool WriteAll(const HostIoTable& host, HostFile* file, const void* buffer, std::size_t count) {
    if (count == 0) return true;
    return host.write(host.userData, file, static_cast<std::int32_t>(count), buffer) ==
           static_cast<std::int32_t>(count);
}

inline bool ReadAt(const HostIoTable& host, HostFile* file, std::int64_t position, void* buffer,
                   std::size_t count) {
    return SeekTo(host, file, position) && ReadExact(host, file, buffer, count);
}

inline bool WriteAt(const HostIoTable& host, HostFile* file, std::int64_t position, const void* buffer,
                    std::size_t count) {
    return SeekTo(host, file, position) && WriteAll(host, file, buffer, count);
}

// False when the host asks to cancel.
inline bool ReportStage(const HostIoTable& host, int stage) {
    return host.progress(host.userData, stage, nullptr) != 0;
}

inline bool ReportPercent(const HostIoTable& host, std::int32_t percent) {
    return host.progress(host.userData, kStagePercent, &percent) != 0;
}

// Host byte order, as the engine's temporary streams keep their numbers.
inline bool WriteHostU32(const HostIoTable& host, HostFile* file, std::uint32_t value) {
    return WriteAll(host, file, &value, sizeof value);
}

inline bool ReadHostU32(const HostIoTable& host, HostFile* file, std::uint32_t& value) {
    return ReadExact(host, file, &value, sizeof value);
}

}  // namespace ebook
