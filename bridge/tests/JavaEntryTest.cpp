/*
 * Runs the Java entry against a fake JNI environment and fake services, with no COM, plug-in or
 * JVM. Two records are checked after a run: the environment's log of string calls, and the global
 * g with what reached the services. Settings in g also choose how the services answer, so a test
 * changes them after the reset and before the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeJniEnv.h"
#include "JavaEntry.h"

namespace {

using jnitest::AsString;
using jnitest::FakeEnv;
using jnitest::FakeString;

// What the services saw; one test at a time uses them.
struct Recorded {
    int comInitialised = 0;
    int comUninitialised = 0;
    bool comSucceeds = true;
    bool ansiSucceeds = true;
    int convertResult = 0;
    std::vector<std::string> converted;  // source|destination|file
};
// Global because the services are plain function pointers and cannot carry state of their own.
Recorded g;

const JavaEntryServices kServices{
    [] { ++g.comInitialised; return g.comSucceeds; },
    [] { ++g.comUninitialised; },
    [](const std::u16string& text, std::string& ansi) {
        // Latin-1 stands in for the ANSI code page here.
        ansi.clear();
        for (char16_t unit : text) {
            // Stands for a character without an ANSI form, such as U+20AC.
            if (unit > 0xFF) return false;
            ansi.push_back(static_cast<char>(unit));
        }
        return g.ansiSucceeds;
    },
    [](const char* source, const char* destination, const char* file) {
        g.converted.push_back(std::string(source) + "|" + destination + "|" + file);
        return g.convertResult;
    },
};

class JavaEntryTest : public ::testing::Test {
protected:
    // Also called inside the loops below, where each round needs a fresh record.
    void SetUp() override { g = Recorded{}; }
    // Turns the fixture's pointers into handles; a null pointer becomes a null Java string.
    jni::Long Run(FakeEnv& env, FakeString* (&strings)[4]) {
        const jni::String args[4] = {strings[0] ? AsString(*strings[0]) : nullptr,
                                     strings[1] ? AsString(*strings[1]) : nullptr,
                                     strings[2] ? AsString(*strings[2]) : nullptr,
                                     strings[3] ? AsString(*strings[3]) : nullptr};
        return RunJavaEntry(&env, args, kServices);
    }
    FakeString source{"C:\\in"}, destination{"C:\\out"}, file{"a.txt"}, fourth{"x"};
    FakeString* strings[4] = {&source, &destination, &file, &fourth};
};

TEST_F(JavaEntryTest, ConvertsAndReleasesEveryStringInArgumentOrder) {
    // The results include both ends of int. Widening must keep the sign: -7 has to arrive as -7,
    // not as 4294967289.
    for (int result : {0, 1, 2, -7, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        SetUp();
        g.convertResult = result;
        FakeEnv env;
        EXPECT_EQ(static_cast<jni::Long>(result), Run(env, strings));
        EXPECT_EQ(std::vector<std::string>{"C:\\in|C:\\out|a.txt"}, g.converted);
        EXPECT_EQ((std::vector<std::string>{"get C:\\in", "get C:\\out", "get a.txt", "get x", "release C:\\in",
                                            "release C:\\out", "release a.txt", "release x"}),
                  env.calls);
        // The entry passes null for isCopy, as it has no use for the answer.
        EXPECT_FALSE(env.isCopyAsked);
        EXPECT_EQ(1, g.comInitialised);
        EXPECT_EQ(1, g.comUninitialised);
    }
}

TEST_F(JavaEntryTest, ComIsBalancedOnlyWhenItsInitialisationCounted) {
    // A failed initialisation does not stop the conversion; it only means there is no count to
    // give back.
    g.comSucceeds = false;
    FakeEnv env;
    EXPECT_EQ(0, Run(env, strings));
    EXPECT_EQ(1, g.comInitialised);
    EXPECT_EQ(0, g.comUninitialised);
}

// For an unreadable string at position 2 the log must read: get C:\in, get C:\out, get bad,
// release C:\in, release C:\out. The failed string is not released, and a null one is not even
// asked for.
TEST_F(JavaEntryTest, NullOrUnreadableStringEndsWithOneReleasingWhatWasObtained) {
    for (int position = 0; position < 4; ++position) {
        for (bool unreadable : {false, true}) {
            SetUp();
            FakeString failing{"bad", true};
            FakeString* args[4] = {&source, &destination, &file, &fourth};
            args[position] = unreadable ? &failing : nullptr;
            FakeEnv env;
            EXPECT_EQ(1, Run(env, args)) << position;
            EXPECT_TRUE(g.converted.empty());
            std::vector<std::string> expected;
            for (int i = 0; i < position; ++i) expected.push_back("get " + args[i]->modifiedUtf8);
            if (unreadable) expected.push_back("get bad");
            for (int i = 0; i < position; ++i) expected.push_back("release " + args[i]->modifiedUtf8);
            EXPECT_EQ(expected, env.calls) << position << unreadable;
            // The early way out must balance COM as well.
            EXPECT_EQ(g.comInitialised, g.comUninitialised);
        }
    }
}

// Follows the file name through decoding and conversion. C3 BC becomes U+00FC and then the byte
// FC. The euro sign decodes but has no form in Latin-1, C0 80 decodes to U+0000 and is refused,
// and C3 before a dot is a cut sequence.
TEST_F(JavaEntryTest, StringsReachConvertInTheAnsiCodePage) {
    const struct {
        const char* name;
        std::string fileName;
        jni::Long result;
        std::string converted;
    } cases[] = {
        {"latin-1 name", "Gr\xC3\xBC\xC3\x9F" "e.txt", 0, "C:\\in|C:\\out|Gr\xFC\xDF" "e.txt"},
        {"no ANSI form", "\xE2\x82\xAC.txt", 1, ""},
        {"embedded NUL", "a\xC0\x80.txt", 1, ""},
        {"malformed", "a\xC3.txt", 1, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        FakeString name{c.fileName};
        FakeString* args[4] = {&source, &destination, &name, &fourth};
        FakeEnv env;
        EXPECT_EQ(c.result, Run(env, args)) << c.name;
        EXPECT_EQ(c.converted, g.converted.empty() ? "" : g.converted[0]) << c.name;
        // Four gets and four releases, even when the name is refused, because all strings are
        // obtained before any is decoded.
        EXPECT_EQ(8u, env.calls.size()) << c.name;  // all four obtained and released
    }
}

TEST_F(JavaEntryTest, TheFourthStringIsReadButNeverDecoded) {
    // FF cannot begin a sequence, so decoding this string would make the result 1.
    FakeString odd{"\xFF"};
    FakeString* args[4] = {&source, &destination, &file, &odd};
    FakeEnv env;
    EXPECT_EQ(0, Run(env, args));
    EXPECT_EQ(1u, g.converted.size());
}

}  // namespace
