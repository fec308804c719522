// Start-to-end times of the tools under Wine beside yardstick GUI programs
// of the same build started the same way. The runs take turns, so a change in
// the machine's load falls on all alike; the medians go into the test
// report (and the output) as figures, not as pass or fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "RekindleFixture.h"
#include "TempFolder.h"

namespace {

using tooltest::RunTool;

// Odd, so that the median is a measured value: of 9 sorted times, index 9 / 2 = 4 has four on
// either side.
constexpr int kRuns = 9;

struct Measured {
    const char* name;
    std::function<DWORD()> run;
    std::vector<DWORD> times;
    // Sorts times in place, so the order of the runs is lost; needs at least one time.
    DWORD Median() {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
};

// A run that fails marks the test as failed but lets it go on, with 0 as its time.
DWORD TimeOf(const char* program, const std::string& folder = "") {
    std::optional<tooltest::ToolRun> run = RunTool(program, folder);
    EXPECT_TRUE(run) << program;
    return run ? run->elapsedMs : 0;
}

class ToolTiming : public tooltest::RekindleTest {};

TEST_F(ToolTiming, StartToEndBesideYardsticks) {
    testkit::TempFolder sendTo;
    testkit::TempFolder program;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER,
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                             0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                                             nullptr));
    char saved[MAX_PATH] = {};
    DWORD savedSize = sizeof saved;
    // Remembers whether the value was there at all, since restoring it later means either writing
    // it back or deleting it.
    bool hadSendTo = RegQueryValueExA(key, "SendTo", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &savedSize) ==
                     ERROR_SUCCESS;
    // The path ends in a separator, which is cut off; the size written below then adds 1 for the
    // closing NUL.
    std::string folder = sendTo.Path().substr(0, sendTo.Path().size() - 1);
    RegSetValueExA(key, "SendTo", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    tooltest::ScopedEnvironment divisor("LODESTOW_RESTART_WAIT_DIVISOR", "1000");

    Measured measured[] = {
        {"empty program", [] { return TimeOf("emptyprogram.exe"); }, {}},
        {"empty program with a message queue", [] { return TimeOf("emptyqueueprogram.exe"); }, {}},
        {"COM and a shell link object only", [] { return TimeOf("shelllinkprogram.exe"); }, {}},
        {"sweeper", [] { return TimeOf("sweeper.exe"); }, {}},
        {"outfitter", [&] { return TimeOf("outfitter.exe", program.Path()); }, {}},
        // From its start until its window is there.
        {"hotsyncsim start",
         [&] {
             DWORD start = GetTickCount();
             StartManager(1);
             DWORD elapsed = GetTickCount() - start;
             // Ended after the clock is read, so the manager's shutdown is not in the figure.
             palmsim::EndHotSyncManagers();
             return elapsed;
         },
         {}},
        {"rekindle, waits / 1000",
         [&] {
             // The manager is running before TimeOf starts its clock, so its own start is not
             // counted.
             StartManager(1);
             DWORD elapsed = TimeOf("rekindle.exe");
             palmsim::EndHotSyncManagers();
             return elapsed;
         },
         {}},
    };
    // These first times are thrown away, so slower cold starts stay out of the medians.
    for (Measured& m : measured) m.run();  // warms the loader's caches
    for (int i = 0; i < kRuns; ++i) {
        for (Measured& m : measured) m.times.push_back(m.run());
    }

    if (hadSendTo) {
        // savedSize is the byte count the query reported, so the value goes back with just the
        // bytes it had.
        RegSetValueExA(key, "SendTo", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), savedSize);
    } else {
        RegDeleteValueA(key, "SendTo");
    }
    RegCloseKey(key);

    std::printf("medians of %d runs, start to end under Wine:\n", kRuns);
    for (Measured& m : measured) {
        DWORD median = m.Median();
        std::printf("  %-36s %5lu ms\n", m.name, static_cast<unsigned long>(median));
        std::string property = m.name;
        // "rekindle, waits / 1000" becomes rekindle__waits___1000, one underscore for each
        // character that is no letter or digit, which makes the name fit for an attribute of the
        // XML report.
        std::replace_if(property.begin(), property.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        RecordProperty(property + "_ms", static_cast<int>(median));
    }
}

}  // namespace
