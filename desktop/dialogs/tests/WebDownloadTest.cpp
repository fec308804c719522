// The dropped-link download against a small HTTP server of the test's own
// on 127.0.0.1.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "DialogFixture.h"
#include "MainWindowRunner.h"
#include "WebDownload.h"
#include "resource.h"

#include <commctrl.h>
#include "WindowDriver.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace dialogtest {
namespace {

using testkit::FileExists;
using testkit::ReadFileBytes;

// Serves canned answers by path, one connection at a time, and counts the
// requests it got. "$BASE" in an answer stands for the server's own address;
// at "$PAUSE" the server waits a moment before it sends the rest, so that
// the transfer can be watched.
class TinyHttpServer {
public:
    // The port is left at 0 in the bind, so the system picks a free one and getsockname reads it
    // back for Url. The socket listens before the constructor returns, so a client may connect at
    // once, even if the thread has not reached accept yet. The answers are in place before the
    // thread starts and are not changed afterwards, so they need no lock.
    explicit TinyHttpServer(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    // The order matters. Closing the listener makes the waiting accept fail, which ends Serve;
    // only then can the join return. Winsock is released last, when no thread uses a socket any
    // more. An answer still being sent is finished first.
    ~TinyHttpServer() {
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }

    // The path brings its own leading slash. An empty path gives the bare address, which is what
    // "$BASE" is replaced with.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Requests() const { return requests_; }

private:
    void Serve() {
        for (;;) {
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return;
            }
            std::string request;
            char buffer[1024];
            // A request may arrive in several pieces, so they are gathered until the blank line
            // that ends the headers. If the client closes early, whatever came is still counted
            // and answered.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, got);
            }
            // Counted before the answer goes out, so a test that has received the answer finds its
            // request in the count.
            ++requests_;
            // The path lies between the first two spaces. In "GET /moved HTTP/1.1" start is 4 and
            // the next space is at 10, which leaves the six characters "/moved". Without a space,
            // npos + 1 wraps to 0, and an empty request gives an empty path and so the 404.
            size_t start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            auto answer = answers_.find(path);
            std::string reply = answer != answers_.end()
                                    ? answer->second
                                    : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            // Works on a copy, so the stored answer keeps its marker for the next request. The
            // loop ends because the address put in does not contain "$BASE" itself.
            for (size_t base = reply.find("$BASE"); base != std::string::npos; base = reply.find("$BASE")) {
                reply.replace(base, 5, Url(""));
            }
            size_t pause = reply.find("$PAUSE");
            if (pause != std::string::npos) {
                // The part before the marker goes out first. The marker's six characters are then
                // cut away with it, so a Content-Length must count the body without them. One
                // marker per answer is honoured.
                send(client, reply.data(), static_cast<int>(pause), 0);
                Sleep(400);
                reply.erase(0, pause + 6);
            }
            send(client, reply.data(), static_cast<int>(reply.size()), 0);
            // Tells the client that no more will come, then reads until it closes its side.
            // Closing at once with unread input could reset the connection and lose the end of the
            // answer. The next connection waits until this one is done.
            shutdown(client, SD_SEND);
            while (recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            closesocket(client);
        }
    }

    std::map<std::string, std::string> answers_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    // Raised on the server's thread and read on the test's, hence atomic.
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// Each header passed in must end with its own line break. No length is worked out here, so a case
// can declare one that does not fit its body. "Connection: close" keeps it to one request per
// connection, which the request counts rely on.
std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

// Four leading bytes and 2996 letters make exactly 3000, the Content-Length that the answers
// carrying it declare. The letters run on through the alphabet, so a lost or swapped block would
// change the content and not just the size.
std::string Archive() {
    std::string bytes = "PK\x03\x04";
    for (int i = 0; bytes.size() < 3000; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    return bytes;
}

// GetTempPathA ends the folder with a backslash, so the name is added directly. The name is the
// same for every test here, which is why leftovers have to be deleted between runs.
std::string TempZipPath() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "lsdownload.zip";
}

const palmsim::SimUser kAsh{"Ash", 10, "Ash"};

// The download's progress window lives for one transfer only: it is watched
// from aside for the largest range its bar was given and the texts it
// showed.
class ProgressWatch {
public:
    // The thread starts in the initialiser and polls until Stop. It must be running before the
    // drop, because Drop does not return until the download is over.
    ProgressWatch()
        : thread_([this] {
              while (!stop_) {
                  // The download's own window, over the window the link was
                  // dropped on; not the conversion's afterwards.
                  HWND progress = nullptr;
                  // Each search goes on behind the window found last, so several windows with this
                  // title are looked through. The loop ends at the first one with an owner, or
                  // with null when none is left.
                  do {
                      progress = FindWindowExA(nullptr, progress, nullptr, "Lodestow Progress");
                  } while (progress && !GetWindow(progress, GW_OWNER));
                  HWND file = progress ? GetDlgItem(progress, 1022) : nullptr;
                  // The transfer's text and bar show once it has started. A
                  // redirected transfer lets no message through until its
                  // end: its text is read without asking the window.
                  if (file && IsWindowVisible(file)) {
                      wchar_t wide[256] = {};
                      InternalGetWindowText(file, wide, 256);
                      char text[256] = {};
                      WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
                      {
                          // The lock is held just for the list and is released before the window
                          // is asked for its range. A slow window then cannot hold up a reader of
                          // the results.
                          std::lock_guard<std::mutex> lock(mutex_);
                          if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) {
                              texts_.push_back(text);
                          }
                      }
                      // With FALSE the bar returns its upper limit. The wait is cut off after 50
                      // ms, and high starts at 0, so a message without an answer leaves the
                      // largest range as it was.
                      DWORD_PTR high = 0;
                      SendMessageTimeoutA(GetDlgItem(progress, 1021), PBM_GETRANGE, FALSE, 0, SMTO_NORMAL, 50, &high);
                      std::lock_guard<std::mutex> lock(mutex_);
                      range_ = std::max(range_, static_cast<int>(high));
                  }
                  Sleep(1);
              }
          }) {}
    ~ProgressWatch() { Stop(); }
    // May be called twice, by the test and again by the destructor; the second call finds nothing
    // to join. After it the results no longer change, so tests stop the watch before they check.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    int Range() {
        std::lock_guard<std::mutex> lock(mutex_);
        return range_;
    }
    // The texts above the bar, each once, in the order they showed.
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    bool Showed(const std::string& text) {
        std::vector<std::string> texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // True when a transfer started: its text names the server.
    bool TransferShown() {
        for (const std::string& text : Texts()) {
            // Searching backwards from position 0 can match at the very start only, which makes
            // this a test for the prefix.
            if (text.rfind("from http://", 0) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int range_ = 0;
    std::vector<std::string> texts_;
    // Must stay the last member. Members are initialised in the order they are declared, and the
    // thread uses the flag, the mutex and the results as soon as it starts.
    std::thread thread_;
};

class WebDownload : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        SetUpUsers({kAsh});
        // A file left by an earlier run would make the checks for a leftover archive fail.
        DeleteFileA(TempZipPath().c_str());
    }
    void TearDown() override {
        DeleteFileA(TempZipPath().c_str());
        DialogTest::TearDown();
    }

    // Drops the text on a stand-in main window, as the drop target posts it.
    void Drop(const std::string& text, int userIndex = 0, WPARAM kind = 0) {
        // Never made visible; it serves as the receiver's window and is destroyed when the call
        // has returned.
        HWND window = CreateWindowExA(0, "STATIC", "Lodestow", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                      nullptr, nullptr);
        DropReceiver receiver;
        receiver.window = window;
        receiver.userIndex = userIndex;
        // The callbacks only take notes: which files were handed on, and how often the list was to
        // be read again. They refer to the fixture, which outlives the call.
        receiver.addFile = [this](const char* path) { added_.push_back(path); };
        receiver.refreshInstallList = [this] { ++refreshed_; };
        EXPECT_EQ(0, DownloadDroppedLink(kind, reinterpret_cast<LPARAM>(NewDroppedItemString(text.c_str())), receiver));
        DestroyWindow(window);
    }

    // Collects over all drops of one test, unlike refreshed_, which the tests with several cases
    // set back themselves.
    std::vector<std::string> added_;
    int refreshed_ = 0;
};

// All cases share one server and one user, and each clears what the one before may have left. A
// path without an entry, such as /missing.zip, gets the server's 404. /short.zip declares 5000
// bytes and sends 2, and /huge.zip declares a length beyond 32 bits; both must be refused although
// the status is 200.
TEST_F(WebDownload, AnswersOfTheServer) {
    const std::string archive = Archive();
    TinyHttpServer server({
        {"/archive.zip",
         Answer("200 OK", "Content-Type: application/x-zip-compressed\r\nContent-Length: 3000\r\n", archive)},
        {"/page.html", Answer("200 OK", "Content-Type: text/html\r\nContent-Length: 6\r\n", "<html>")},
        {"/moved", Answer("302 Found", "Location: $BASE/archive.zip\r\nContent-Length: 0\r\n", "")},
        {"/nowhere.zip", Answer("302 Found", "Content-Type: application/zip\r\nContent-Length: 0\r\n", "")},
        {"/short.zip", Answer("200 OK", "Content-Type: application/zip\r\nContent-Length: 5000\r\n", "PK")},
        {"/huge.zip", Answer("200 OK", "Content-Type: application/zip\r\nContent-Length: 99999999999999999\r\n", "PK")},
    });
    struct Case {
        const char* name;
        const char* path;
        bool zipPlugin;
        const char* error;  // null: none
        bool converted;
        bool leftInTemp;
    } cases[] = {
        {"zip converted", "/archive.zip", true, nullptr, true, false},
        {"redirect to a zip", "/moved", true, nullptr, true, false},
        {"no zip plug-in", "/archive.zip", false, "Cannot find ZIP Plugin", false, true},
        {"html", "/page.html", true, "Unable to retrieve file - not a zip file", false, false},
        {"not found", "/missing.zip", true, "Error requesting file from the server (404)", false, false},
        {"redirect without a target", "/nowhere.zip", true, "Error requesting file from the server (302)", false,
         false},
        {"shorter than declared", "/short.zip", true, "Error requesting file from the server (200)", false, false},
        {"longer than memory", "/huge.zip", true, "Error requesting file from the server (200)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPlugins(c.zipPlugin ? std::vector<std::string>{"zipplugin.dll"} : std::vector<std::string>{});
        DeleteFileA((InstallFolder(kAsh) + "lsdownload.pdb").c_str());
        refreshed_ = 0;
        // Made before the drop, because an error box has to be answered while Drop is still
        // running. A new one for each case starts with no texts.
        testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
        Drop(server.Url(c.path));

        EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, errors.Texts());
        // The converted file must equal the archive byte for byte. In the other cases the file was
        // deleted above and must not have come back, so reading it gives nothing.
        EXPECT_EQ(c.converted ? archive : "", ReadFileBytes(InstallFolder(kAsh) + "lsdownload.pdb"));
        EXPECT_EQ(c.converted ? 1 : 0, refreshed_);
        // Without the plug-in the download itself succeeds, so the archive stays in the temp
        // folder, complete. A conversion removes it, and a failed request leaves none.
        EXPECT_EQ(c.leftInTemp, FileExists(TempZipPath()));
        if (c.leftInTemp) {
            EXPECT_EQ(archive, ReadFileBytes(TempZipPath()));
        }
        // Otherwise the archive left by the "no zip plug-in" case would be found in the cases
        // after it.
        DeleteFileA(TempZipPath().c_str());
    }
}

// The pause after 2000 of the 5000 bytes keeps the progress window open long enough for the watch
// to see it.
TEST_F(WebDownload, ProgressCountsKilobytesOfTheDeclaredLength) {
    TinyHttpServer server(
        {{"/big.zip", Answer("200 OK", "Content-Type: application/x-zip-compressed\r\nContent-Length: 5000\r\n",
                             std::string(2000, 'z') + "$PAUSE" + std::string(3000, 'z'))}});
    SetUpPlugins({"zipplugin.dll"});
    ProgressWatch progress;
    Drop(server.Url("/big.zip"));
    progress.Stop();
    EXPECT_EQ(5000u, ReadFileBytes(InstallFolder(kAsh) + "lsdownload.pdb").size());
    // Whole kilobytes plus one: 5000 / 1024 is 4, so the bar's upper limit is 5.
    EXPECT_EQ(5000 / 1024 + 1, progress.Range());
    EXPECT_TRUE(progress.Showed("from http://127.0.0.1"));
}

// A redirect is followed by the program itself, once, and only when its
// headers name a zip archive; what it then reads has no known size.
TEST_F(WebDownload, RedirectsAreFollowedByTheProgramWhenTheyNameAZip) {
    const std::string archive = Archive();
    TinyHttpServer server({
        {"/archive.zip", Answer("200 OK", "Content-Type: application/x-zip-compressed\r\nContent-Length: 3000\r\n",
                                archive.substr(0, 1000) + "$PAUSE" + archive.substr(1000))},
        {"/page.html", Answer("200 OK", "Content-Type: text/html\r\nContent-Length: 6\r\n", "<html>")},
        {"/moved", Answer("302 Found", "Location: $BASE/archive.zip\r\nContent-Length: 0\r\n", "")},
        {"/moved-page", Answer("302 Found", "Location: $BASE/page.html\r\nContent-Length: 0\r\n", "")},
    });
    SetUpPlugins({"zipplugin.dll"});
    struct Case {
        const char* name;
        const char* path;
        const char* error;  // null: none
        int requests;
        // For the zip two requests are expected, the redirect and its target. For the page there
        // is one: it is refused from the redirect's headers, so the target is never asked for.
        const char* progressText;  // null: no transfer starts
    } cases[] = {
        {"to a zip", "/moved", nullptr, 2, "from http://127.0.0.1 (size unavailable)"},
        {"to a page", "/moved-page", "Unable to retrieve file - not a zip file", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((InstallFolder(kAsh) + "lsdownload.pdb").c_str());
        refreshed_ = 0;
        // The server counts over both cases, so each one looks at the difference.
        int before = server.Requests();
        testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
        ProgressWatch progress;
        Drop(server.Url(c.path));
        progress.Stop();

        EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, errors.Texts());
        EXPECT_EQ(c.requests, server.Requests() - before);
        if (c.progressText) {
            EXPECT_TRUE(progress.Showed(c.progressText)) << ::testing::PrintToString(progress.Texts());
        } else {
            EXPECT_FALSE(progress.TransferShown()) << ::testing::PrintToString(progress.Texts());
        }
        EXPECT_EQ(c.error ? "" : archive, ReadFileBytes(InstallFolder(kAsh) + "lsdownload.pdb"));
        EXPECT_EQ(c.error ? 0 : 1, refreshed_);
    }
}

// The whole road on the real main window: the drop target's message, the
// download, the conversion into the user's install folder, and the list
// read again.
TEST_F(WebDownload, LinkDroppedOnTheMainWindowEndsQueuedAndListed) {
    const std::string archive = Archive();
    TinyHttpServer server({{"/book.zip", Answer("200 OK", "Content-Type: application/zip\r\nContent-Length: 3000\r\n",
                                                 archive)}});
    SetUpPlugins({"zipplugin.dll"});
    DeleteFileA((InstallFolder(kAsh) + "lsdownload.pdb").c_str());
    MainWindowRunner main;
    HWND window = main.Open(0);
    ASSERT_NE(nullptr, window);
    HWND list = GetDlgItem(window, IDC_INSTALL_LIST);
    EXPECT_EQ(0, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));

    // Posted, not sent, so the test goes on at once and waits for the result in the list below.
    PostMessageA(window, WM_DROPPED_ITEM, kDroppedText,
                 reinterpret_cast<LPARAM>(NewDroppedItemString(server.Url("/book.zip").c_str())));
    char name[MAX_PATH] = {};
    // Waits up to 200 times 50 ms, about ten seconds, and stops at the first entry. If none comes,
    // name stays empty and the comparison below fails.
    for (int i = 0; i < 200 && SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 0; ++i) {
        Sleep(50);
    }
    // The zeroed structure asks for subitem 0, the first column. The list writes straight into
    // name, which works because the window belongs to this process.
    LVITEMA item{};
    item.pszText = name;
    item.cchTextMax = sizeof name;
    SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ("lsdownload.pdb", name);
    EXPECT_EQ(archive, ReadFileBytes(InstallFolder(kAsh) + "lsdownload.pdb"));
    EXPECT_FALSE(FileExists(TempZipPath()));
    EXPECT_EQ(1, server.Requests());
    main.Close(IDOK);
}

// The server has no answers but would still count a request, so a count of 0 proves that it was
// not contacted at all.
TEST_F(WebDownload, NothingIsFetchedWithoutAUserAndDroppedFilesGoTheAddWay) {
    TinyHttpServer server({});
    SetUpPlugins({"zipplugin.dll"});
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    // User index -1 means that no user is selected.
    Drop(server.Url("/archive.zip"), -1);
    EXPECT_EQ((std::vector<std::string>{"Please select a user before dropping a web link."}), errors.Texts());
    EXPECT_EQ(0, server.Requests());

    // Kind 1 hands the text to addFile as a path, and the unknown kind 7 is ignored. The list must
    // then hold just the one file, and the server must still be untouched.
    Drop("C:\\documents\\Game.prc", 0, 1);
    Drop("ignored", 0, 7);
    EXPECT_EQ((std::vector<std::string>{"C:\\documents\\Game.prc"}), added_);
    EXPECT_EQ(0, server.Requests());
}

}  // namespace
}  // namespace dialogtest
