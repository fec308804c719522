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
        // A manager may still be on its way up: look again until none is
        // found twice running. A manager left running would hold the test
        // runner's output open.
        for (int quiet = 0, round = 0; quiet < 2 && round < 20; ++round) {
            int ended = palmsim::EndHotSyncManagers();
            EXPECT_LE(0, ended);
            quiet = ended == 0 ? quiet + 1 : 0;
            Sleep(200);
        }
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
        if (!process) return nullptr;
        managers_.push_back(process);
        for (int i = 0; i < 2000; ++i) {
            DWORD owner = 0;
            GetWindowThreadProcessId(FindWindowA(HOTSYNC_WINDOW_CLASS, nullptr), &owner);
            if (owner == GetProcessId(process)) return process;
            Sleep(5);
        }
        ADD_FAILURE() << "HotSync Manager did not come up";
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
