/*
 * Header-only helpers that the plug-ins use to split a file name at its last dot, compare
 * extensions without regard to case, and write a whole small file.
 */
#pragma once
// Small helpers for the test plug-ins: their extension test and the files
// they write.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace testplugin {

inline bool SameExtension(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // True only when both strings ended together, so ".doc" does not match ".docx".
    return *a == *b;
}

inline std::string BaseName(const char* fileName) {
    // Only the last dot counts: "a.b.txt" gives "a.b".
    std::string name = fileName;
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

inline std::string Extension(const char* fileName) {
    const char* dot = std::strrchr(fileName, '.');
    return dot ? dot : "";
}

inline bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(text.data(), 1, text.size(), file);
    return std::fclose(file) == 0;
}

}  // namespace testplugin
