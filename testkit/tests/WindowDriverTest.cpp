/*
 * Checks the answerer against a real message box and the temporary folder against real files on
 * disk.
 */
#include "TempFolder.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowAnswerer, PressesTheNamedButtonOfAMessageBox) {
    testkit::WindowAnswerer answerer("Driver Test", "No");
    int answer = MessageBoxA(nullptr, "Shall we?", "Driver Test", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(IDNO, answer);
    // The box can close before the answerer's thread has recorded it, so the test waits before
    // reading the text.
    ASSERT_TRUE(answerer.WaitFor(1));
    EXPECT_EQ("Shall we?", answerer.Texts().at(0));
}

TEST(TempFolder, IsRemovedWithItsContents) {
    std::string path;
    {
        testkit::TempFolder folder;
        path = folder.Path();
        // The explicit length keeps the bytes after the NUL.
        ASSERT_TRUE(testkit::WriteFileBytes(folder / "a.bin", std::string("x\0y", 3)));
        EXPECT_EQ(std::string("x\0y", 3), testkit::ReadFileBytes(folder / "a.bin"));
    }
    EXPECT_FALSE(testkit::FileExists(path));
}

}  // namespace
