#pragma once
// The preferences of one handheld user and the bytes of its file "LS.prf",
// an object archive of one CLSPrefs as the desktop's class library writes
// it. Portable: the archive is coded here, the file is reached in
// PrefsFile.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

enum class TranslationMode : int32_t { Ask = 0, Defer = 1, Immediate = 2 };

class CLSPrefs {
public:
    static CLSPrefs* CreateObject() { return new CLSPrefs; }

    void SetMode(TranslationMode mode) { mode_ = mode; }
    TranslationMode GetMode() const { return mode_; }
    // One figure of each kind: every caller passes card 0, so the card
    // number is not looked at.
    void SetTotalMemory(int card, uint32_t bytes) { totalMemory_ = bytes; }
    uint32_t GetTotalMemory(int card) const { return totalMemory_; }
    void SetFreeMemory(int card, uint32_t bytes) { freeMemory_ = bytes; }
    uint32_t GetFreeMemory(int card) const { return freeMemory_; }

private:
    TranslationMode mode_ = TranslationMode::Ask;
    uint32_t totalMemory_ = 0;
    uint32_t freeMemory_ = 0;
};

constexpr const char* kPrefsFileName = "LS.prf";

// The 26 bytes of "LS.prf" for these preferences (schema 0x0101).
std::vector<uint8_t> EncodePrefs(const CLSPrefs& prefs);
// The preferences an archive holds. Schema 0x0100 carries the mode alone.
// Nothing for a schema of another number, fields cut short, or bytes that
// are not an archive of one CLSPrefs at all. Never throws.
std::optional<CLSPrefs> TryDecodePrefs(const uint8_t* bytes, size_t size);
// The same, with the initial object in place of nothing.
CLSPrefs DecodePrefs(const uint8_t* bytes, size_t size);
