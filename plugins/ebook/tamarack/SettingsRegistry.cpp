/*
 * Loads and saves the settings as one registry value each, walking kSettingFields both ways so
 * that the same names are read and written. Loading overwrites a default only when a value reads
 * properly, so a partly filled key still gives complete settings.
 */
#include "SettingsRegistry.h"

#include <windows.h>

namespace tamarack {
namespace {

const char kSettingsKey[] = "Software\\Leafton\\tamarack";

}  // namespace

void LoadSettings(ConversionSettings& settings) {
    // Must come first: the early return below leaves the caller with just these values.
    DefaultSettings(settings);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (const SettingField& field : kSettingFields) {
        // Only a whole REG_DWORD is a setting: shorter data or another type
        // would be read as some other number.
        BYTE data[4] = {};
        // The query overwrites the size with the length it found, so it is set afresh for each
        // value.
        DWORD size = sizeof data;
        DWORD type = REG_NONE;
        if (RegQueryValueExA(key, field.valueName, nullptr, &type, data, &size) != ERROR_SUCCESS) continue;
        if (type != REG_DWORD || size != sizeof data) continue;
        // Puts the bytes together lowest first: 9C 00 00 00 gives 156. The top byte is shifted as
        // unsigned, since a set high bit would not fit a signed shift.
        std::int32_t value = static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                       static_cast<std::uint32_t>(data[3]) << 24);
        settings.*field.member = LoadedValue(field, value);
    }
    RegCloseKey(key);
}

void SaveSettings(const ConversionSettings& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    for (const SettingField& field : kSettingFields) {
        std::int32_t value = settings.*field.member;
        // A switch holding 5 is written as 1. Numbers are written as they are and clamped only
        // when loaded.
        if (field.isSwitch) value = value != 0 ? 1 : 0;
        // A depth of -1 is written as 0xFFFFFFFF and turns back into -1 on loading.
        DWORD data = static_cast<DWORD>(value);
        RegSetValueExA(key, field.valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    }
    RegCloseKey(key);
}

}  // namespace tamarack
