// rekindle with its shipped waits: the time from the quit request to its end.
#include "RekindleFixture.h"

namespace {

class RekindleShippedWaits : public tooltest::RekindleTest {};

TEST_F(RekindleShippedWaits, ShippedWaitsKeepAtLeastThirtySecondsAfterTheQuitRequest) {
    tooltest::ScopedEnvironment shipped("LODESTOW_RESTART_WAIT_DIVISOR", nullptr);
    HANDLE old = StartManager(1);
    HANDLE rekindle = tooltest::StartTool("rekindle.exe");
    ASSERT_NE(nullptr, rekindle);
    // The old manager ends once it has answered the request, so its end
    // comes after the request.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(old, 20000));
    const DWORD quit = GetTickCount();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rekindle, 120000));
    const DWORD elapsed = GetTickCount() - quit;
    CloseHandle(rekindle);
    RecordProperty("quit_to_end_ms", static_cast<int>(elapsed));
    EXPECT_GE(elapsed, 30000u);
    EXPECT_EQ(1, Count("hotsyncsim quit-request 1 0 -> 1"));
    EXPECT_EQ(2, Count("hotsyncsim started"));
}

}  // namespace
