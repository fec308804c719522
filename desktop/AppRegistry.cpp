/*
 * Stores and fetches single string and DWORD values under one per-user key. Every call opens the
 * key through a local Key object, which closes it again on each return path, so no handle is kept
 * between calls. Failures come back as false.
 */
#include "AppRegistry.h"

#include <cstring>

const char* const kAppKey = "Software\\Lodestow";

namespace {

class Key {
public:
    // Writing creates the key when it is absent, while reading only opens it, so a read never
    // leaves an empty key behind. On failure key_ stays null, which callers test through get().
    explicit Key(bool forWriting) {
        LONG result = forWriting
            ? RegCreateKeyExA(HKEY_CURRENT_USER, kAppKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &key_, nullptr)
            : RegOpenKeyExA(HKEY_CURRENT_USER, kAppKey, 0, KEY_READ, &key_);
        if (result != ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~Key() {
        if (key_) {
            RegCloseKey(key_);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

constexpr DWORD kStringBytes = 255;

}  // namespace

bool ReadAppString(const char* name, char* buffer) {
    Key key(false);
    if (!key.get()) {
        return false;
    }
    DWORD size = kStringBytes;
    if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The value may be stored without a NUL, so one is added: 3 bytes read puts it at index 3, and
    // a full 255 bytes puts it at index 254, over the last byte.
    buffer[size < kStringBytes - 1 ? size : kStringBytes - 1] = '\0';
    return true;
}

bool WriteAppString(const char* name, const char* text) {
    Key key(true);
    return key.get() && RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>(std::strlen(text))) == ERROR_SUCCESS;
}

bool ReadAppDword(const char* name, DWORD* value) {
    Key key(false);
    if (!key.get()) {
        return false;
    }
    DWORD data = 0;
    DWORD size = sizeof data;
    // A value of another size is refused, and *value is written only on success, so the caller's
    // default survives a failure.
    if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        size != sizeof data) {
        return false;
    }
    *value = data;
    return true;
}

bool WriteAppDword(const char* name, DWORD value) {
    Key key(true);
    return key.get() &&
           RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
               ERROR_SUCCESS;
}
