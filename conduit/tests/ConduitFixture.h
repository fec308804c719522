#pragma once
// A simulated Palm Desktop with one handheld user whose install conduit is a
// private copy of gannet.dll (so its "lsplugins" folder is the test's own),
// and HotSync operations run through the simulated HotSync Manager.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DesktopSetup.h"
#include "SimControl.h"
#include "TempFolder.h"
#include "palmdb/DatabaseWriter.h"

namespace conduit_test {

// Fixed handheld time, so the stamped dates are known.
constexpr uint32_t kHandheldClock = 1000000000u;
constexpr uint32_t kPalmEpochOffset = 2082844800u;

class ConduitFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Sets the simulated desktop up again, emptying the user's folder.
    void ResetDesktop();

    // One HotSync operation; OpenConduit's result.
    int32_t Sync(int32_t syncType = 0);

    void WriteDatabase(const std::string& fileName, const palmdb::DatabaseContent& content);
    void WriteFile(const std::string& path, const std::string& bytes);
    std::vector<palmsim::LogEntry> Log() const { return palmsim::ReadHotSyncLog(setup_.simFolder); }
    // The log texts of one activity, in order.
    std::vector<std::string> LogTexts(int32_t activity) const;
    bool Logged(int32_t activity, const std::string& text) const;
    // Trace lines of one Sync Manager call.
    std::vector<std::string> CallsOf(const std::string& call) const;
    std::vector<palmsim::HandheldDatabase> Handheld() const { return palmsim::ReadHandheld(setup_.simFolder); }
    const palmsim::HandheldDatabase* OnHandheld(const std::string& name);
    std::vector<std::string> FilesIn(const std::string& folder) const;
    void Fault(const std::string& call, int32_t result, uint32_t times, uint32_t after = 0);

    testkit::TempFolder temp_;
    palmsim::DesktopSetup setup_;
    std::string conduitFolder_;
    std::string userFolder_;
    std::string installFolder_;
    std::string backupFolder_;  // the default one, created by SetUp

private:
    std::vector<palmsim::HandheldDatabase> handheld_;
};

palmdb::DatabaseContent RecordDatabase(const std::string& name, std::vector<palmdb::RecordData> records,
                                       palmdb::Bytes appInfo = {});
palmdb::DatabaseContent ResourceDatabase(const std::string& name, uint16_t attributes,
                                         std::vector<palmdb::ResourceData> resources);
palmdb::Bytes BytesOf(const std::string& text);

}  // namespace conduit_test
