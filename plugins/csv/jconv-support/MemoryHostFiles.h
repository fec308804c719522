/*
 * Keeps files as strings in a map keyed by path, and hands out readers and writers that work
 * directly on those strings. A caller puts the inputs into `files`, runs a core, and finds the
 * outputs in the same map. Readers and writers hold references, so the map and their entry must
 * outlive them.
 */
#pragma once
// Files held in memory, for the fuzz targets and benchmarks of the JFile,
// JFile Pro and MobileDB cores: the disk would otherwise dominate both.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "CsvHostFiles.h"

namespace jconvsupport {

// Appends everything written to a string that the caller owns.
class StringOutput final : public csvcore::CsvOutput {
public:
    explicit StringOutput(std::string& data) : data_(data) {}
    bool Write(const std::uint8_t* data, std::size_t size) override {
        data_.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool Close() override { return true; }

private:
    std::string& data_;
};

class MemoryHostFiles final : public csvcore::CsvHostFiles {
public:
    std::map<std::string, std::string> files;

    std::unique_ptr<csvcore::CsvInput> OpenForReading(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        return std::make_unique<Input>(it->second);
    }
    std::unique_ptr<csvcore::CsvOutput> CreateForWriting(const std::string& path) override {
        // Adding other paths does not move a map's elements, so the writer's reference stays valid
        // until this entry is erased. A file already there is emptied first.
        std::string& file = files[path];
        file.clear();
        return std::make_unique<StringOutput>(file);
    }
    bool Remove(const std::string& path) override { return files.erase(path) == 1; }
    bool Replace(const std::string& from, const std::string& to) override {
        auto it = files.find(from);
        if (it == files.end()) return false;
        // The contents are moved out before the erase destroys the entry. A file already at `to`
        // is overwritten.
        std::string moved = std::move(it->second);
        files.erase(it);
        files[to] = std::move(moved);
        return true;
    }

private:
    class Input final : public csvcore::CsvInput {
    public:
        explicit Input(const std::string& data) : data_(data) {}
        std::ptrdiff_t Read(std::uint8_t* to, std::size_t size) override {
            // Reads continue from pos_ and return 0 at the end: ten bytes read with a size of 8
            // come as 8, 2 and then 0.
            std::size_t n = std::min(size, data_.size() - pos_);
            std::memcpy(to, data_.data() + pos_, n);
            pos_ += n;
            return static_cast<std::ptrdiff_t>(n);
        }

    private:
        const std::string& data_;
        std::size_t pos_ = 0;
    };
};

}  // namespace jconvsupport
