// Documents and shortcuts queued in the install folder are converted by the
// conduit's plug-ins on every second HotSync operation, and installed in the
// same operation.
#include <objbase.h>

#include "ConduitFixture.h"
#include "ShellLink.h"

namespace conduit_test {
namespace {

// Runs the conduit several times against one install folder and checks which operations convert,
// by the marker ls.run, the texts on the handheld and the log. Link queues a document through a
// shortcut, and TextOnHandheld reads back what arrived. SyncNext stores the log's length in
// logSeen_ before it runs the operation, and LatestLog and LatestLogged skip that many entries.
// They describe the last operation only if it was started through SyncNext, not through Sync.
class DeferredConversion : public ConduitFixture {
protected:
    void Link(const std::string& linkName, const std::string& target) {
        ShellLinkInfo info{};
        lstrcpynA(info.path, target.c_str(), sizeof info.path);
        ASSERT_TRUE(SUCCEEDED(CreateShortcut((installFolder_ + linkName).c_str(), &info))) << linkName;
    }
    // Log entries of the latest operation only.
    std::vector<palmsim::LogEntry> LatestLog() const {
        // Needs a log that has not shrunk since SyncNext counted it, or the start would lie past
        // the end.
        auto log = Log();
        return std::vector<palmsim::LogEntry>(log.begin() + static_cast<ptrdiff_t>(logSeen_), log.end());
    }
    bool LatestLogged(int32_t activity, const std::string& text) const {
        for (const palmsim::LogEntry& entry : LatestLog())
            if (entry.activity == activity && entry.text == text) return true;
        return false;
    }
    int32_t SyncNext() {
        logSeen_ = Log().size();
        return Sync();
    }
    std::string TextOnHandheld(const std::string& name) {
        const palmsim::HandheldDatabase* db = OnHandheld(name);
        // A database with no entry or several gives the same answer as a missing one, so a
        // matching text also proves that there is exactly one entry.
        if (!db || db->entries.size() != 1) return "<none>";
        return std::string(db->entries[0].data.begin(), db->entries[0].data.end());
    }
    size_t logSeen_ = 0;
};

TEST_F(DeferredConversion, ConvertsOnEverySecondOperationAndInstallsAtOnce) {
    CoInitialize(nullptr);
    const std::string documents = temp_ / "docs\\";
    ASSERT_TRUE(CreateDirectoryA(documents.c_str(), nullptr));
    WriteFile(documents + "story.txt", "Once upon a time");
    WriteFile(documents + "gone.txt", "soon gone");
    Link("story.lnk", documents + "story.txt");
    Link("gone.lnk", documents + "gone.txt");
    // The target is deleted only after its shortcut exists, which leaves gone.lnk pointing at
    // nothing. The operation must remove that shortcut.
    DeleteFileA((documents + "gone.txt").c_str());
    WriteFile(installFolder_ + "notes.txt", "my notes");
    WriteFile(installFolder_ + "bad.txt", "FAIL please");
    WriteFile(installFolder_ + "orphan.xyz", "no plug-in");
    CreateDirectoryA((installFolder_ + "sub").c_str(), nullptr);
    // The backup product's verbose flag turns on the plug-in host's entries.
    WriteFile(userFolder_ + "DW.prf", std::string("C:\\Data\\Backup\\\n") + '\x10' + "Ann\n");

    ASSERT_EQ(SyncNext(), 0);
    EXPECT_TRUE(testkit::FileExists(userFolder_ + "ls.run"));
    EXPECT_EQ(TextOnHandheld("notes"), "my notes");
    EXPECT_EQ(TextOnHandheld("story"), "Once upon a time");
    EXPECT_FALSE(OnHandheld("bad"));
    // Only gone.lnk and notes.txt have left. story.lnk stays although its document was converted,
    // so a later operation can convert it again; the failed file and the two entries without a
    // plug-in stay too.
    EXPECT_EQ(FilesIn(installFolder_), (std::vector<std::string>{"bad.txt", "orphan.xyz", "story.lnk", "sub"}));
    const std::pair<int32_t, std::string> expected[] = {
        {-1, "Plugin Path: " + conduitFolder_ + "lsplugins\\"},
        {-1, "Lodestow:  loaded plugin textplugin.dll."},
        {22, "Unable to resolve shortcut " + installFolder_ +
                 "gone.lnk - document may have moved or no longer exist.  Deleting shortcut"},
        {22, "ERROR: Unable to find a plugin to convert " + installFolder_ + "orphan.xyz."},
        {22, "ERROR: Unable to find a plugin to convert " + installFolder_ + "sub."},
        {-1, "\t- Converted notes.txt"},
        {-1, "\t- Converted story.txt"},
        {22, "ERROR: plugin returned an error converting bad.txt (7): cannot convert bad.txt"},
        {-1, "\t- Installed notes.PDB"},
        {-1, "\t- Installed story.PDB"},
    };
    for (const auto& [activity, text] : expected) EXPECT_TRUE(LatestLogged(activity, text)) << text;

    // The next operation finds the marker, removes it and only installs.
    WriteFile(documents + "story.txt", "A new chapter");
    ASSERT_EQ(SyncNext(), 0);
    EXPECT_FALSE(testkit::FileExists(userFolder_ + "ls.run"));
    // The document already reads "A new chapter" here, so the old text proves that this operation
    // did not convert it.
    EXPECT_EQ(TextOnHandheld("story"), "Once upon a time");
    for (const palmsim::LogEntry& entry : LatestLog()) {
        EXPECT_EQ(entry.text.find("Converted"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("plugin"), std::string::npos) << entry.text;
    }

    ASSERT_EQ(SyncNext(), 0);
    EXPECT_TRUE(testkit::FileExists(userFolder_ + "ls.run"));
    EXPECT_EQ(TextOnHandheld("story"), "A new chapter");
    EXPECT_TRUE(testkit::FileExists(installFolder_ + "story.lnk"));
    CoUninitialize();
}

TEST_F(DeferredConversion, ShortcutTargetsReachThePluginByTheirLongName) {
    CoInitialize(nullptr);
    const std::string documents = temp_ / "Quarterly Papers\\";
    ASSERT_TRUE(CreateDirectoryA(documents.c_str(), nullptr));
    const std::string document = documents + "Annual Report.txt";
    WriteFile(document, "figures");
    // A link that holds its target in the short form, as the shell hands it out.
    char shortForm[MAX_PATH] = "";
    ASSERT_NE(0u, GetShortPathNameA(document.c_str(), shortForm, sizeof shortForm));
    // On a volume without short names the call hands back the long path; the test stops here then,
    // as it would prove nothing.
    ASSERT_EQ(std::string(shortForm).find("Annual Report"), std::string::npos) << shortForm;
    Link("report.lnk", shortForm);

    ASSERT_EQ(Sync(), 0);
    // The database takes its name from the long file name without the extension, neither from
    // report.lnk nor from the short form.
    EXPECT_EQ(TextOnHandheld("Annual Report"), "figures");
    EXPECT_TRUE(Logged(-1, "\t- Converted Annual Report.txt"));
    CoUninitialize();
}

}  // namespace
}  // namespace conduit_test
