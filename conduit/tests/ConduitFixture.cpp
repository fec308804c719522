/*
 * Gives each test its own conduit folder, simulated desktop and handheld, all below one temporary
 * folder. SetUp fills setup_ and then calls ResetDesktop, which builds the desktop from it and
 * derives the user's folders. A test puts files in the install folder, may script a fault, and
 * calls Sync. The log, trace and handheld helpers then read the results back from the simulator's
 * folder, so they see what is stored there at the time of the call.
 */
#include "ConduitFixture.h"

#include <fstream>

#include "HandheldStore.h"
#include "PalmDesktopNames.h"

namespace conduit_test {

namespace {
constexpr const char* kUserName = "Ann Palm";
}

void ConduitFixture::SetUp() {
    conduitFolder_ = temp_ / "conduit\\";
    ASSERT_TRUE(CreateDirectoryA(conduitFolder_.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("gannet.dll").c_str(), (conduitFolder_ + "gannet.dll").c_str(), FALSE));
    // The conduit looks for plug-ins beside its own gannet.dll, so the test plug-in must go below
    // this copy's folder.
    ASSERT_TRUE(CreateDirectoryA((conduitFolder_ + "lsplugins").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(palmsim::BinPath("gannet_test_plugin.dll").c_str(),
                          (conduitFolder_ + "lsplugins\\textplugin.dll").c_str(), FALSE));

    setup_.simFolder = temp_ / "sim\\";
    setup_.rootFolder = temp_ / "Palm\\";
    setup_.users = {{kUserName, 7, "PalmA"}};
    setup_.installConduit = conduitFolder_ + "gannet.dll";
    setup_.handheld.clock = kHandheldClock;
    // The simulated HotSync Manager inherits both.
    SetEnvironmentVariableA(palmsim::kSimFolderVariable, setup_.simFolder.c_str());
    // One millisecond in place of a second keeps tests that lose the connection up to seven times
    // short.
    SetEnvironmentVariableA("LODESTOW_SYNC_RETRY_WAIT_MS", "1");
    ResetDesktop();
}

// Needs setup_ filled in, so SetUp calls it last. It removes only the root folder itself; the
// copied conduit and its plug-in stay.
void ConduitFixture::ResetDesktop() {
    testkit::RemoveTree(setup_.rootFolder);
    std::string error;
    ASSERT_TRUE(palmsim::SetUpDesktop(setup_, error)) << error;
    auto user = palmsim::FindSimUser(kUserName);
    ASSERT_TRUE(user);
    installFolder_ = palmsim::InstallFolderOf(*user);
    CreateDirectoryA(installFolder_.c_str(), nullptr);
    // The search starts before the final backslash, so it finds the one ahead of the last folder:
    // "C:\Palm\PalmA\Install\" gives "C:\Palm\PalmA\". The backslash is kept because names are
    // appended directly.
    userFolder_ = installFolder_.substr(0, installFolder_.find_last_of('\\', installFolder_.size() - 2) + 1);
    backupFolder_ = userFolder_ + "Backup\\";
    CreateDirectoryA(backupFolder_.c_str(), nullptr);
}

int32_t ConduitFixture::Sync(int32_t syncType) {
    auto result = palmsim::RunHotSync(kUserName, syncType);
    EXPECT_TRUE(result) << "the HotSync operation did not end";
    // INT32_MIN stands for an operation that did not end, so it is not mistaken for success, 0, or
    // the installer's own -1.
    return result.value_or(INT32_MIN);
}

void ConduitFixture::WriteDatabase(const std::string& fileName, const palmdb::DatabaseContent& content) {
    auto bytes = palmdb::BuildDatabase(content);
    ASSERT_TRUE(bytes);
    // Built from the iterators, so zero bytes inside the database do not end the string early.
    WriteFile(installFolder_ + fileName, std::string(bytes->begin(), bytes->end()));
}

void ConduitFixture::WriteFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(testkit::WriteFileBytes(path, bytes)) << path;
}

std::vector<std::string> ConduitFixture::LogTexts(int32_t activity) const {
    std::vector<std::string> texts;
    for (const palmsim::LogEntry& entry : Log())
        if (entry.activity == activity) texts.push_back(entry.text);
    return texts;
}

// The whole text must match; part of an entry is not enough.
bool ConduitFixture::Logged(int32_t activity, const std::string& text) const {
    for (const palmsim::LogEntry& entry : Log())
        if (entry.activity == activity && entry.text == text) return true;
    return false;
}

// The space after the name keeps a call from matching a longer one that begins the same way, as
// SyncCloseDB would match SyncCloseDBEx.
std::vector<std::string> ConduitFixture::CallsOf(const std::string& call) const {
    std::vector<std::string> lines;
    for (const std::string& line : palmsim::ReadTrace(setup_.simFolder))
        if (line.find("sync20 " + call + " ") != std::string::npos ||
            line.find("sync20 " + call + " ->") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The result points into handheld_, which the next call replaces, so a pointer from an earlier
// call must not be used after it. Null when no database has that name.
const palmsim::HandheldDatabase* ConduitFixture::OnHandheld(const std::string& name) {
    handheld_ = Handheld();
    for (const palmsim::HandheldDatabase& db : handheld_)
        if (db.name == name) return &db;
    return nullptr;
}

std::vector<std::string> ConduitFixture::FilesIn(const std::string& folder) const {
    return testkit::NamesIn(folder, true);
}

void ConduitFixture::Fault(const std::string& call, int32_t result, uint32_t times, uint32_t after) {
    palmsim::Fault fault;
    fault.call = call;
    fault.result = result;
    fault.times = times;
    fault.after = after;
    ASSERT_TRUE(palmsim::ScriptFault(fault, setup_.simFolder));
}

palmdb::Bytes BytesOf(const std::string& text) { return palmdb::Bytes(text.begin(), text.end()); }

// The small fixed dates, 100 and 200, differ from kHandheldClock, so a date stamped from the
// handheld's clock can be told from the original.
palmdb::DatabaseContent RecordDatabase(const std::string& name, std::vector<palmdb::RecordData> records,
                                       palmdb::Bytes appInfo) {
    palmdb::DatabaseContent content;
    content.header.name = name;
    content.header.attributes = palmdb::kAttrBackup;
    content.header.version = 2;
    content.header.creationDate = 100;
    content.header.modificationDate = 200;
    content.header.modificationNumber = 3;
    content.header.type = palmdb::FourCC("DATA");
    content.header.creator = palmdb::FourCC("LsTs");
    content.appInfo = std::move(appInfo);
    content.records = std::move(records);
    return content;
}

palmdb::DatabaseContent ResourceDatabase(const std::string& name, uint16_t attributes,
                                         std::vector<palmdb::ResourceData> resources) {
    palmdb::DatabaseContent content = RecordDatabase(name, {});
    // Replaces the attributes instead of adding to them: the backup attribute set by
    // RecordDatabase is gone unless the caller passes it. The creator, version and dates stay the
    // same.
    content.header.attributes = static_cast<uint16_t>(palmdb::kAttrResourceDb | attributes);
    content.header.type = palmdb::FourCC("appl");
    content.resources = std::move(resources);
    return content;
}

}  // namespace conduit_test
