// Arbitrary bytes as the Java entry's strings and as Convert's arguments:
// the decoder and the argument preparation must refuse or accept without
// reading or writing outside what they were given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ConvertArguments.h"
#include "JavaEntry.h"
#include "ModifiedUtf8.h"

namespace {

// Counts the strings handed out and given back, for the balance check at the end of each run.
struct Env : jni::Env {
    int obtained = 0;
    int released = 0;
};

// The string handle is really a pointer to one of the std::string parts, which outlive the call.
const char* LS_JNICALL Get(jni::Env* env, jni::String text, jni::Boolean*) {
    ++static_cast<Env*>(env)->obtained;
    return reinterpret_cast<const std::string*>(text)->c_str();
}

void LS_JNICALL Release(jni::Env* env, jni::String, const char*) { ++static_cast<Env*>(env)->released; }

const JavaEntryServices kServices{
    [] { return true; },
    [] {},
    [](const std::u16string& text, std::string& ansi) {
        ansi.assign(text.begin(), text.end());
        return true;
    },
    [](const char* source, const char* destination, const char* file) {
        ConvertArguments arguments;
        char message[256];
        return PrepareConvertArguments(source, destination, file, arguments, message) ? 0 : 1;
    },
};

}  // namespace

// The bytes a, 0, b give the strings "a", "b", "" and ""; bytes after a fourth NUL are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four strings separated by NUL bytes.
    std::string parts[4];
    size_t part = 0;
    for (size_t i = 0; i < size && part < 4; ++i) {
        if (data[i] == 0) ++part;
        else parts[part].push_back(static_cast<char>(data[i]));
    }
    std::u16string units;
    // The entry skips the decoder for pure ASCII, so it is also called directly here.
    DecodeModifiedUtf8(parts[0], units);

    // Static, so the slots not set below are null.
    static void* table[240];
    table[jni::kGetStringUTFCharsSlot] = reinterpret_cast<void*>(&Get);
    table[jni::kReleaseStringUTFCharsSlot] = reinterpret_cast<void*>(&Release);
    Env env;
    env.functions = table;
    const jni::String strings[4] = {reinterpret_cast<jni::String>(&parts[0]), reinterpret_cast<jni::String>(&parts[1]),
                                    reinterpret_cast<jni::String>(&parts[2]), reinterpret_cast<jni::String>(&parts[3])};
    RunJavaEntry(&env, strings, kServices);
    // Holds on every way out of the entry, early failures included; the trap makes the fuzzer
    // report the input.
    if (env.obtained != env.released) __builtin_trap();
    return 0;
}
