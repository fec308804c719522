// Every core reads its input twice: once to measure, once to write. Both
// passes must agree, so an input that changes between them, or a read that
// fails in either, ends the conversion with the core's own message and no
// database.
#include <gtest/gtest.h>

#include "CoreRunner.h"

namespace csvtest {
namespace {

const std::string kInput = "A,B\n1,2\n3,4\n";

struct PassMessages {
    Core core;
    std::string grown;        // a row added before the second pass
    std::string changedRow;   // the last row longer in the second pass
    std::string readError1;   // a read fails in the first pass
    std::string readError2;   // ... in the second pass
    std::string readErrorBoth;  // ... at the same place in both
};

TEST(BothPasses, MustAgree) {
    const std::string changed = "Input file changed during conversion\n";
    const std::string jconvRead = "Could not open input file\n";
    const std::string rowkeeperRead = "problem reading input file: in.csv";
    const std::string handbase = "HandBase plugin error: Error:Reading Line ";
    const PassMessages cases[] = {
        {Core::kHanDBase, handbase + "4!", handbase + "3!", handbase + "2!", handbase + "2!", handbase + "2!"},
        {Core::kRowkeeper, rowkeeperRead, rowkeeperRead, rowkeeperRead, rowkeeperRead, rowkeeperRead},
        {Core::kJFile, changed, changed, jconvRead, jconvRead, jconvRead},
        {Core::kJFilePro, changed, changed, jconvRead, jconvRead, jconvRead},
        {Core::kMobileDb, changed, changed, "in.csv", "in.csv", "in.csv"},
    };
    for (const PassMessages& c : cases) {
        SCOPED_TRACE(CoreName(c.core));
        {
            csvcore::MemoryFiles files;
            files.inputs["in.csv"] = AsBytes(kInput);
            CoreOutcome unchanged = RunCore(c.core, files);
            EXPECT_TRUE(unchanged.succeeded) << unchanged.message;
        }
        struct Variant {
            const char* name;
            std::string changedTo;
            int failPass;
            const std::string& message;
        } variants[] = {
            {"grown", kInput + "5,6\n", 0, c.grown},
            {"changed row", "A,B\n1,2\n3,44\n", 0, c.changedRow},
            {"read error in pass 1", "", 1, c.readError1},
            {"read error in pass 2", "", 2, c.readError2},
            // Both passes would agree on the shortened input.
            {"read error in both passes", "", csvcore::MemoryFiles::kEveryPass, c.readErrorBoth},
        };
        for (const Variant& v : variants) {
            csvcore::MemoryFiles files;
            files.inputs["in.csv"] = AsBytes(kInput);
            if (!v.changedTo.empty()) files.changedInputs["in.csv"] = AsBytes(v.changedTo);
            files.failReadInPass = v.failPass;
            files.failReadAt = 6;  // inside the first data row
            CoreOutcome outcome = RunCore(c.core, files);
            EXPECT_FALSE(outcome.succeeded) << v.name;
            EXPECT_EQ(outcome.message, v.message) << v.name;
            EXPECT_EQ(files.committed.count("out.PDB"), 0u) << v.name;
        }
    }
}

}  // namespace
}  // namespace csvtest
