// The Java entry's steps as a Linux JNI library, for a real JVM to call:
// the JVM's own string functions are wrapped so that every get and release
// is recorded, and Convert records what it was given.
#include <jni.h>

#include <cstdio>
#include <string>

#include "JavaEntry.h"

namespace {

// Grows over all calls until the Java side takes it.
std::string g_trace;
// A JNIEnv is valid just on its own thread, so the real one is kept per thread for the two
// wrappers.
thread_local JNIEnv* t_realEnv;

void Record(const std::string& line) { g_trace += line + ";"; }

// Writes bytes from 0x80 up as text, so FC becomes the four characters \xfc. The trace stays plain
// ASCII, which NewStringUTF accepts whatever the code page of the input.
std::string Escaped(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", *p);
            out += hex;
        }
    }
    return out;
}

const char* JNICALL RecordingGet(JNIEnv*, jstring text, jboolean* isCopy) {
    const char* chars = t_realEnv->GetStringUTFChars(text, isCopy);
    Record(std::string(isCopy ? "get-with-copy-flag " : "get ") + (chars ? Escaped(chars) : "(failed)"));
    return chars;
}

void JNICALL RecordingRelease(JNIEnv*, jstring text, const char* chars) {
    // Recorded first, because the characters may be gone after the release.
    Record("release " + Escaped(chars));
    t_realEnv->ReleaseStringUTFChars(text, chars);
}

const JavaEntryServices kServices{
    [] { Record("com-init"); return true; },
    [] { Record("com-uninit"); },
    [](const std::u16string& text, std::string& ansi) {
        // Latin-1 stands in for the Windows ANSI code page.
        ansi.clear();
        for (char16_t unit : text) {
            // A unit above 0xFF has no Latin-1 byte, so the whole text is refused.
            if (unit > 0xFF) return false;
            ansi.push_back(static_cast<char>(unit));
        }
        return true;
    },
    [](const char* source, const char* destination, const char* file) {
        Record("convert " + Escaped(source) + "|" + Escaped(destination) + "|" + Escaped(file));
        const std::string name = file;
        // The file name picks the result, which lets the Java side see negative and positive
        // values come back.
        if (name == "minus7.txt") return -7;
        if (name == "one.txt") return 1;
        if (name == "two.txt") return 2;
        return 0;
    },
};

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_corvale_server_translate_Lodestow_convertToPDB(JNIEnv* env, jobject, jstring source,
                                                                          jstring destination, jstring file,
                                                                          jstring unused) {
    t_realEnv = env;
    // Works on a copy, so the JVM's own table stays as it is and functions other than these two
    // remain the real ones.
    JNINativeInterface_ table = *env->functions;
    table.GetStringUTFChars = RecordingGet;
    table.ReleaseStringUTFChars = RecordingRelease;
    JNIEnv wrapped{};
    wrapped.functions = &table;
    const jni::String strings[4] = {reinterpret_cast<jni::String>(source), reinterpret_cast<jni::String>(destination),
                                    reinterpret_cast<jni::String>(file), reinterpret_cast<jni::String>(unused)};
    return RunJavaEntry(reinterpret_cast<jni::Env*>(&wrapped), strings, kServices);
}

JNIEXPORT jstring JNICALL Java_corvale_server_translate_ProbeTrace_take(JNIEnv* env, jclass) {
    jstring trace = env->NewStringUTF(g_trace.c_str());
    // NewStringUTF has copied the text, so the next take starts from an empty trace.
    g_trace.clear();
    return trace;
}

}  // extern "C"
