/*
 * Calls the argument preparation directly with plain strings, so neither a plug-in nor a file is
 * needed. One test covers accepted arguments and what is made of them, the other the length limit
 * and each refusal with its message.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConvertArguments.h"

namespace {

// The rows cover a missing and a present backslash, an empty folder, and names with several dots,
// none, or one at the end. The dot in C:\a.d must not count, because only the file name is
// searched.
TEST(ConvertArgumentsTest, FoldersEndInOneBackslashAndCallersStringsStay) {
    const struct {
        const char* source;
        const char* destination;
        const char* fileName;
        const char* sourceCopy;
        const char* destinationCopy;
        const char* extension;
    } cases[] = {
        {"C:\\in", "C:\\out", "a.txt", "C:\\in\\", "C:\\out\\", ".txt"},
        {"C:\\in\\", "C:\\out\\", "a.b.CSV", "C:\\in\\", "C:\\out\\", ".CSV"},
        {"", "", "noext", "\\", "\\", ""},
        {"C:\\a.d\\in", "D:\\", "report.", "C:\\a.d\\in\\", "D:\\", "."},
    };
    for (const auto& c : cases) {
        // Copies with their own storage, so a write to the caller's strings would show in the
        // comparison with the table below.
        const std::string source = c.source;
        const std::string destination = c.destination;
        ConvertArguments arguments;
        char message[256] = "untouched";
        ASSERT_TRUE(PrepareConvertArguments(source.c_str(), destination.c_str(), c.fileName, arguments, message))
            << c.source;
        EXPECT_STREQ(c.sourceCopy, arguments.sourceFolder);
        EXPECT_STREQ(c.destinationCopy, arguments.destinationFolder);
        EXPECT_STREQ(c.extension, arguments.extension);
        // Compares addresses, not text: the file name is passed through, not copied.
        EXPECT_EQ(c.fileName, arguments.fileName);
        EXPECT_EQ(c.source, source);
        EXPECT_EQ(c.destination, destination);
    }
}

TEST(ConvertArgumentsTest, RefusesMissingAndOverlongArguments) {
    const std::string fits(258, 'a');               // 258 + backslash = 259 characters
    const std::string fitsWithBackslash = fits + "\\";
    const std::string tooLong(259, 'a');            // needs a 260th for its backslash
    // Already ends in a backslash but has 260 characters, which leaves no room for the terminator.
    const std::string tooLongWithBackslash = std::string(259, 'a') + "\\";
    ConvertArguments arguments;
    char message[256];

    EXPECT_TRUE(PrepareConvertArguments(fits.c_str(), fitsWithBackslash.c_str(), "a.txt", arguments, message));
    EXPECT_EQ(fitsWithBackslash, arguments.sourceFolder);

    const struct {
        const char* name;
        const char* source;
        const char* destination;
        const char* fileName;
        std::string message;
    } cases[] = {
        {"source too long", tooLong.c_str(), "C:\\", "a.txt", "ERROR: path too long: " + tooLong},
        {"destination too long", "C:\\", tooLongWithBackslash.c_str(), "a.txt",
         "ERROR: path too long: " + tooLongWithBackslash},
        {"no source", nullptr, "C:\\", "a.txt", "ERROR: a folder or the file name to convert is missing."},
        {"no destination", "C:\\", nullptr, "a.txt", "ERROR: a folder or the file name to convert is missing."},
        {"no file name", "C:\\", "C:\\", nullptr, "ERROR: a folder or the file name to convert is missing."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PrepareConvertArguments(c.source, c.destination, c.fileName, arguments, message)) << c.name;
        // Every message fits the 256-byte buffer, cut at 255 characters.
        EXPECT_EQ(c.message.substr(0, 255), message) << c.name;
    }
}

}  // namespace
