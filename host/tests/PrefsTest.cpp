#include <gtest/gtest.h>

#include <string>

#include "Prefs.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::string kHeader101("\xFF\xFF\x01\x01\x08\x00" "CLSPrefs", 14);
const std::string kHeader100("\xFF\xFF\x00\x01\x08\x00" "CLSPrefs", 14);
// Mode 2, eight megabytes total, one megabyte free.
const std::string kFields("\x02\x00\x00\x00" "\x00\x00\x80\x00" "\x00\x00\x10\x00", 12);

CLSPrefs Decode(const std::string& file) {
    const auto bytes = Bytes(file);
    return DecodePrefs(bytes.data(), bytes.size());
}

TEST(PrefsTest, NewObjectEncodesToTheArchiveBytes) {
    const std::string expected = kHeader101 + std::string(12, '\0');
    EXPECT_EQ(Bytes(expected), EncodePrefs(CLSPrefs()));
}

TEST(PrefsTest, FiguresEncodeLittleEndian) {
    CLSPrefs prefs;
    prefs.SetMode(TranslationMode::Immediate);
    prefs.SetTotalMemory(0, 8u << 20);
    prefs.SetFreeMemory(0, 1u << 20);
    EXPECT_EQ(Bytes(kHeader101 + kFields), EncodePrefs(prefs));
}

TEST(PrefsTest, CurrentSchemaLoadsAllThreeFields) {
    const CLSPrefs prefs = Decode(kHeader101 + kFields);
    EXPECT_EQ(TranslationMode::Immediate, prefs.GetMode());
    EXPECT_EQ(8u << 20, prefs.GetTotalMemory(0));
    EXPECT_EQ(1u << 20, prefs.GetFreeMemory(0));
}

TEST(PrefsTest, BothSchemasAreReadWhole) {
    for (const std::string& file : {kHeader101 + kFields, kHeader100 + kFields.substr(0, 4)}) {
        const auto bytes = Bytes(file);
        EXPECT_TRUE(TryDecodePrefs(bytes.data(), bytes.size()));
    }
}

TEST(PrefsTest, OldSchemaLoadsTheModeAlone) {
    const CLSPrefs old = Decode(kHeader100 + std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(TranslationMode::Defer, old.GetMode());
    EXPECT_EQ(0u, old.GetTotalMemory(0));
    EXPECT_EQ(0u, old.GetFreeMemory(0));

    const CLSPrefs longer = Decode(kHeader100 + kFields);
    EXPECT_EQ(TranslationMode::Immediate, longer.GetMode());
    EXPECT_EQ(0u, longer.GetTotalMemory(0));
}

TEST(PrefsTest, WhatIsNotThisArchiveLoadsAsTheInitialObject) {
    const std::string valid = kHeader101 + kFields;
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"header cut", valid.substr(0, 10)},
        {"fields cut", valid.substr(0, 25)},
        {"old schema cut", (kHeader100 + kFields).substr(0, 17)},
        {"unknown schema", std::string("\xFF\xFF\x02\x01", 4) + valid.substr(4)},
        {"other class tag", std::string("\x01\x80", 2) + valid.substr(2)},
        {"other class name", kHeader101.substr(0, 13) + "z" + kFields},
        {"other name length", std::string("\xFF\xFF\x01\x01\x09\x00", 6) + "CLSPrefsX" + kFields},
        {"text", "mode=2 total=8388608"},
    };
    for (const auto& c : cases) {
        const auto bytes = Bytes(c.file);
        EXPECT_FALSE(TryDecodePrefs(bytes.data(), bytes.size())) << c.name;
        const CLSPrefs prefs = Decode(c.file);
        EXPECT_EQ(TranslationMode::Ask, prefs.GetMode()) << c.name;
        EXPECT_EQ(0u, prefs.GetTotalMemory(0)) << c.name;
        EXPECT_EQ(0u, prefs.GetFreeMemory(0)) << c.name;
    }
}

TEST(PrefsTest, TheCardNumberIsNotLookedAt) {
    CLSPrefs prefs;
    prefs.SetTotalMemory(1, 100);
    prefs.SetFreeMemory(2, 50);
    EXPECT_EQ(100u, prefs.GetTotalMemory(0));
    EXPECT_EQ(50u, prefs.GetFreeMemory(0));
}

}  // namespace
