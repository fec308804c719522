/*
 * Builds a function table the code under test can call through as if a JVM had made it. A test
 * wraps its FakeString objects as handles, passes a FakeEnv, and afterwards reads the order of
 * calls from the environment's log. The table is shared by all environments, while the log belongs
 * to one.
 */
#pragma once
// A JNI environment of the test's own: strings are the test's objects, the
// two string slots record every call, and every other slot is a trap that
// ends the test program, so a call through a wrong slot cannot pass.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "JniTypes.h"

namespace jnitest {

// Must stay above both string slots, 169 and 170, which are overwritten by index.
constexpr int kTableSlots = 240;

struct FakeString {
    std::string modifiedUtf8;
    // Makes the get call return null, as a JVM does when it cannot provide the characters.
    bool failToRead = false;
};

struct FakeEnv : jni::Env {
    std::vector<std::string> calls;  // "get 2", "release 2 <pointer ok>"
    std::vector<const FakeString*> obtainedFrom;
    std::vector<const char*> handedOut;
    bool isCopyAsked = false;
    FakeEnv();
};

// Valid only for an environment that really is a FakeEnv.
inline FakeEnv& Self(jni::Env* env) { return *static_cast<FakeEnv*>(env); }

inline int IndexOf(FakeEnv& env, const FakeString* text) {
    return static_cast<int>(std::find(env.obtainedFrom.begin(), env.obtainedFrom.end(), text) -
                            env.obtainedFrom.begin());
}

inline const char* LS_JNICALL FakeGetStringUTFChars(jni::Env* env, jni::String text, jni::Boolean* isCopy) {
    FakeEnv& self = Self(env);
    const auto* fake = reinterpret_cast<const FakeString*>(text);
    if (isCopy) self.isCopyAsked = true;
    // Logged before the failure check, so a failed read still shows as a get.
    self.calls.push_back("get " + fake->modifiedUtf8);
    if (fake->failToRead) return nullptr;
    self.obtainedFrom.push_back(fake);
    self.handedOut.push_back(fake->modifiedUtf8.c_str());
    return fake->modifiedUtf8.c_str();
}

inline void LS_JNICALL FakeReleaseStringUTFChars(jni::Env* env, jni::String text, const char* chars) {
    FakeEnv& self = Self(env);
    const auto* fake = reinterpret_cast<const FakeString*>(text);
    // Compares the address, since equal text at another address would not be the pointer that was
    // handed out. The string must not be changed between get and release.
    const bool samePointer = chars == fake->modifiedUtf8.c_str();
    self.calls.push_back("release " + fake->modifiedUtf8 + (samePointer ? "" : " (other pointer)"));
}

// One function per slot, so that the message can name the slot that was called.
template <int Slot>
void LS_JNICALL Trap() {
    std::fprintf(stderr, "JNI slot %d called\n", Slot);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Fills every slot with its own trap, then puts the two working functions over theirs. The vector
// is static and not changed afterwards, so the pointer taken from it stays valid.
template <int... Slots>
const std::vector<void*>& TableOf(std::integer_sequence<int, Slots...>) {
    static const std::vector<void*> table = [] {
        std::vector<void*> slots{reinterpret_cast<void*>(&Trap<Slots>)...};
        slots[jni::kGetStringUTFCharsSlot] = reinterpret_cast<void*>(&FakeGetStringUTFChars);
        slots[jni::kReleaseStringUTFCharsSlot] = reinterpret_cast<void*>(&FakeReleaseStringUTFChars);
        return slots;
    }();
    return table;
}

inline FakeEnv::FakeEnv() { functions = TableOf(std::make_integer_sequence<int, kTableSlots>()).data(); }

// The handle is only the object's address, so the FakeString must outlive the call that uses it.
inline jni::String AsString(FakeString& text) { return reinterpret_cast<jni::String>(&text); }

}  // namespace jnitest
