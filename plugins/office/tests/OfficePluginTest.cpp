// The three Office plug-ins through their real exports, against the
// stand-in Office server.
#include <thread>

#include "OfficeTestFixture.h"

namespace officetest {
namespace {

using Lines = std::vector<std::string>;

class OfficePlugins : public OfficeTestFixture {};

TEST_F(OfficePlugins, WordSavesTextForTheNextPlugin) {
    OfficePluginUnderTest plugin(temp_, "cormorant.dll");
    ASSERT_TRUE(plugin.module());
    ASSERT_TRUE(testkit::WriteFileBytes(source_ + "Report.final.doc", "First line\nSecond line\n"));
    std::string message;
    EXPECT_EQ(plugin.Convert(source_, destination_, "Report.final.doc", message), -1) << message;
    EXPECT_EQ(message, "Report.final.txt");
    EXPECT_EQ(testkit::ReadFileBytes(destination_ + "Report.final.txt"), "First line\r\nSecond line\r\n");
    for (auto& l : TraceShort()) printf("%s\n", l.c_str());
}

}  // namespace
}  // namespace officetest
