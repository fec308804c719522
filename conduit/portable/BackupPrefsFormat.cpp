#include "BackupPrefsFormat.h"

#include <cstring>

#include "PathString.h"

namespace gannet {

namespace {

// Characters as a text-mode read gives them, or -1 at the end.
class TextModeBytes {
public:
    TextModeBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    int Next() {
        if (pos_ == size_ || data_[pos_] == kCtrlZ) return -1;
        if (data_[pos_] == '\r' && pos_ + 1 < size_ && data_[pos_ + 1] == '\n') {
            pos_ += 2;
            return '\n';
        }
        return data_[pos_++];
    }

private:
    static constexpr uint8_t kCtrlZ = 0x1A;
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool EqualsIgnoringAsciiCase(const std::string& text, const char* other) {
    if (text.size() != std::strlen(other)) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != other[i]) return false;
    }
    return true;
}

}  // namespace

BackupPrefs DecodeBackupPrefs(const uint8_t* data, size_t size) {
    BackupPrefs prefs;
    TextModeBytes text(data, size);
    // As a 260-byte line buffer holds it: up to 259 characters or through
    // the line end, and as C string code sees it: up to its first NUL.
    std::string pathLine;
    for (int c = text.Next(); c >= 0; c = text.Next()) {
        pathLine += static_cast<char>(c);
        if (c == '\n' || pathLine.size() == kPathBufferSize - 1) break;
    }
    if (pathLine.empty()) return prefs;  // no line at all: the flag byte is not read either
    pathLine.resize(std::strlen(pathLine.c_str()));
    if (!pathLine.empty()) pathLine.pop_back();
    const int flag = text.Next();
    if (flag >= 0) prefs.flags = static_cast<uint8_t>(flag);
    prefs.backupName = FindLastComponent(pathLine.c_str());
    return prefs;
}

std::string BackupFolderName(const std::string& backupName) {
    std::string name = backupName;
    if (!name.empty() && name.back() == '\\') name.pop_back();
    if (!IsPlainName(name) || EqualsIgnoringAsciiCase(name, "newuser")) return "Backup\\";
    return name + '\\';
}

}  // namespace gannet
