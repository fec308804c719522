#pragma once
// The few pieces of the Java Native Interface the Java entry relies on. A
// JNI environment is a pointer to a pointer to a table of function
// pointers; the entry reads its strings through two slots of that table.
#include <cstdint>

// The JNI calling convention: the callee removes the arguments on 32-bit
// Windows, the platform's only convention elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define LS_JNICALL __stdcall
#else
#define LS_JNICALL
#endif

namespace jni {

using Long = int64_t;
using Boolean = uint8_t;
struct OpaqueObject;
using Object = OpaqueObject*;
using String = Object;

struct Env {
    void* const* functions;
};

// Slot numbers in the environment's function table.
constexpr int kGetStringUTFCharsSlot = 169;
constexpr int kReleaseStringUTFCharsSlot = 170;

using GetStringUTFCharsFn = const char*(LS_JNICALL*)(Env*, String, Boolean* isCopy);
using ReleaseStringUTFCharsFn = void(LS_JNICALL*)(Env*, String, const char*);

inline const char* GetStringUTFChars(Env* env, String text) {
    auto get = reinterpret_cast<GetStringUTFCharsFn>(env->functions[kGetStringUTFCharsSlot]);
    return get(env, text, nullptr);
}

inline void ReleaseStringUTFChars(Env* env, String text, const char* chars) {
    auto release = reinterpret_cast<ReleaseStringUTFCharsFn>(env->functions[kReleaseStringUTFCharsSlot]);
    release(env, text, chars);
}

}  // namespace jni
