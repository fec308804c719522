#pragma once
// rekindle against the simulated HotSync Manager: a simulation folder of the
// test's own for the trace and the fault script, and every manager the test
// or rekindle started ended by its quit message afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PalmDesktopNames.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace tooltest {

class RekindleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA(palmsim::kSimFolderVariable, sim_.Path().c_str());
        DeleteFileA((sim_ / palmsim::kTraceFileName).c_str());
        DeleteFileA((sim_ / palmsim::kFaultsFileName).c_str());
        ASSERT_EQ(0, palmsim::EndHotSyncManagers()) << "a HotSync Manager was left running";
    }
    void TearDown() override {
        EXPECT_LE(0, palmsim::EndHotSyncManagers());
        for (HANDLE process : managers_) {
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000)) << "a manager did not end";
            CloseHandle(process);
        }
        managers_.clear();
        SetEnvironmentVariableA(palmsim::kSimFolderVariable, nullptr);
    }

    // A running HotSync Manager answering the quit request with the answer.
    HANDLE StartManager(int answer) {
        HANDLE process = StartTool("hotsyncsim.exe", std::to_string(answer));
        EXPECT_NE(nullptr, process);
        for (int i = 0; i < 400 && !FindWindowA(HOTSYNC_WINDOW_CLASS, nullptr); ++i) Sleep(25);
        EXPECT_NE(nullptr, FindWindowA(HOTSYNC_WINDOW_CLASS, nullptr)) << "HotSync Manager did not come up";
        if (process) managers_.push_back(process);
        return process;
    }

    // The whole trace, for failure messages.
    std::string Trace() const {
        std::string text;
        for (const std::string& line : palmsim::ReadTrace(sim_.Path())) text += "\n  " + line;
        return text;
    }

    long Count(const std::string& line) const {
        std::vector<std::string> trace = palmsim::ReadTrace(sim_.Path());
        return static_cast<long>(std::count(trace.begin(), trace.end(), line));
    }

    testkit::TempFolder sim_;
    std::vector<HANDLE> managers_;
};

}  // namespace tooltest
