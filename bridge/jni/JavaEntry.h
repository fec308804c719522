#pragma once
// The steps of the Java native method, over the few services it needs from
// the platform, so that they run the same inside linchpin.dll, in the Wine
// tests with a JNI table of their own and in a real JVM natively.
#include <string>

#include "JniTypes.h"

struct JavaEntryServices {
    // Initialises COM on the calling thread; true when the call must be
    // balanced afterwards (it succeeded, also as "already initialised").
    bool (*initialiseCom)();
    void (*uninitialiseCom)();
    // UTF-16 to the ANSI code page the plug-ins read their paths in; false
    // when a character has no form there.
    bool (*toAnsi)(const std::u16string& text, std::string& ansi);
    // Convert with a message buffer of its own and the default progress.
    int (*convert)(const char* sourceFolder, const char* destinationFolder, const char* fileName);
};

// The four strings are the source folder, the destination folder, the file
// name and one more that is read but not used. Returns Convert's result
// widened with its sign, or 1 when a string is null, cannot be read or
// names a path the plug-ins cannot be given.
jni::Long RunJavaEntry(jni::Env* env, const jni::String (&strings)[4], const JavaEntryServices& services);
