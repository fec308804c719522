// Our own JNI declarations against the JDK's header: the slot numbers and
// the environment's shape must be the ones a real JVM hands over.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstddef>

#include "JniTypes.h"

namespace {

TEST(JniSlotsTest, StringSlotsAndEnvironmentMatchTheJdk) {
    EXPECT_EQ(static_cast<size_t>(jni::kGetStringUTFCharsSlot),
              offsetof(JNINativeInterface_, GetStringUTFChars) / sizeof(void*));
    EXPECT_EQ(static_cast<size_t>(jni::kReleaseStringUTFCharsSlot),
              offsetof(JNINativeInterface_, ReleaseStringUTFChars) / sizeof(void*));
    EXPECT_EQ(0u, offsetof(JNIEnv_, functions));
    EXPECT_EQ(sizeof(jlong), sizeof(jni::Long));
    EXPECT_EQ(sizeof(jboolean), sizeof(jni::Boolean));
}

}  // namespace
