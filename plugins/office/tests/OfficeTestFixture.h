#pragma once
// One Office plug-in under test: its copy in a scratch "lsplugins" folder,
// source and destination folders, the stand-in registered with a scenario
// folder of its own, and COM initialised on the test's thread as the
// desktop program does.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OfficePluginUnderTest.h"
#include "OfficeSimRegistration.h"
#include "TempFolder.h"

namespace officetest {

using Lines = std::vector<std::string>;

class OfficeTestFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        for (const std::string& folder : {source_, destination_, scenario_})
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        registration_ = std::make_unique<OfficeSimRegistration>(scenario_);
        ASSERT_TRUE(registration_->Registered());
        SetProgressTraceFolder(scenario_);
    }
    void TearDown() override {
        registration_.reset();
        CoUninitialize();
    }

    void Scenario(const std::string& text) { ASSERT_TRUE(testkit::WriteFileBytes(scenario_ + "scenario.txt", text)); }
    std::vector<std::string> Trace() const { return ReadTrace(scenario_); }
    // The trace with the scratch folder's path written as "%T%".
    std::vector<std::string> TraceShort() const {
        std::vector<std::string> lines = Trace();
        for (std::string& line : lines)
            for (std::size_t at; (at = line.find(temp_.Path())) != std::string::npos;)
                line.replace(at, temp_.Path().size(), "%T%");
        return lines;
    }

    testkit::TempFolder temp_;
    const std::string source_ = temp_ / "src\\";
    const std::string destination_ = temp_ / "dst\\";
    const std::string scenario_ = temp_ / "sim\\";
    std::unique_ptr<OfficeSimRegistration> registration_;
};

}  // namespace officetest
