#include "JavaEntry.h"

#include <cstddef>

#include "ModifiedUtf8.h"

namespace {

constexpr int kArgumentFailure = 1;

// The characters of every string obtained so far, released in argument
// order on every way out.
class ObtainedStrings {
public:
    ObtainedStrings(jni::Env* env, const jni::String (&strings)[4]) : env_(env), strings_(strings) {}
    ~ObtainedStrings() {
        for (size_t i = 0; i < count_; ++i) jni::ReleaseStringUTFChars(env_, strings_[i], chars_[i]);
    }
    ObtainedStrings(const ObtainedStrings&) = delete;
    ObtainedStrings& operator=(const ObtainedStrings&) = delete;

    // False at the first string that is null or cannot be read.
    bool ObtainAll() {
        for (const jni::String text : strings_) {
            if (!text) return false;
            const char* chars = jni::GetStringUTFChars(env_, text);
            if (!chars) return false;
            chars_[count_++] = chars;
        }
        return true;
    }
    const char* Chars(size_t index) const { return chars_[index]; }

private:
    jni::Env* env_;
    const jni::String (&strings_)[4];
    const char* chars_[4] = {};
    size_t count_ = 0;
};

bool IsAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

// Java's characters as the ANSI string a plug-in reads. A path holding
// U+0000 could only be passed on cut short, so it is refused.
bool ToPluginPath(const char* modifiedUtf8, std::string& path, const JavaEntryServices& services) {
    if (IsAscii(modifiedUtf8)) {
        path = modifiedUtf8;
        return true;
    }
    std::u16string units;
    if (!DecodeModifiedUtf8(modifiedUtf8, units)) return false;
    if (units.find(u'\0') != std::u16string::npos) return false;
    return services.toAnsi(units, path);
}

int ConvertStrings(const ObtainedStrings& obtained, const JavaEntryServices& services) {
    std::string paths[3];
    for (size_t i = 0; i < 3; ++i)
        if (!ToPluginPath(obtained.Chars(i), paths[i], services)) return kArgumentFailure;
    return services.convert(paths[0].c_str(), paths[1].c_str(), paths[2].c_str());
}

}  // namespace

jni::Long RunJavaEntry(jni::Env* env, const jni::String (&strings)[4], const JavaEntryServices& services) {
    const bool balanceCom = services.initialiseCom();
    int result = kArgumentFailure;
    {
        ObtainedStrings obtained(env, strings);
        if (obtained.ObtainAll()) result = ConvertStrings(obtained, services);
    }
    if (balanceCom) services.uninitialiseCom();
    return static_cast<jni::Long>(result);
}
