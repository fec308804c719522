// The dropped-link download against a small HTTP server of the test's own
// on 127.0.0.1.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "DialogFixture.h"
#include "WebDownload.h"

#include <commctrl.h>
#include "WindowDriver.h"

#include <atomic>
#include <map>
#include <thread>

namespace dialogtest {
namespace {

using testkit::FileExists;
using testkit::ReadFileBytes;

// Serves canned answers by path, one connection at a time, and counts the
// requests it got.
class TinyHttpServer {
public:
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
    ~TinyHttpServer() {
        closesocket(listener_);
        thread_.join();
        WSACleanup();
    }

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
            while (request.find("\r\n\r\n") == std::string::npos) {
                int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                request.append(buffer, got);
            }
            ++requests_;
            size_t start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            auto answer = answers_.find(path);
            std::string reply = answer != answers_.end()
                                    ? answer->second
                                    : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            send(client, reply.data(), static_cast<int>(reply.size()), 0);
            shutdown(client, SD_SEND);
            while (recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            closesocket(client);
        }
    }

    std::map<std::string, std::string> answers_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

std::string Archive() {
    std::string bytes = "PK\x03\x04";
    for (int i = 0; bytes.size() < 3000; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    return bytes;
}

std::string TempZipPath() {
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "lsdownload.zip";
}

const palmsim::SimUser kAsh{"Ash", 10, "Ash"};

class WebDownload : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        SetUpUsers({kAsh});
        DeleteFileA(TempZipPath().c_str());
    }
    void TearDown() override {
        DeleteFileA(TempZipPath().c_str());
        DialogTest::TearDown();
    }

    // Drops the text on a stand-in main window, as the drop target posts it.
    void Drop(const std::string& text, int userIndex = 0, WPARAM kind = 0) {
        HWND window = CreateWindowExA(0, "STATIC", "Lodestow", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                      nullptr, nullptr);
        DropReceiver receiver;
        receiver.window = window;
        receiver.userIndex = userIndex;
        receiver.addFile = [this](const char* path) { added_.push_back(path); };
        receiver.refreshInstallList = [this] { ++refreshed_; };
        EXPECT_EQ(0, DownloadDroppedLink(kind, reinterpret_cast<LPARAM>(NewDroppedItemString(text.c_str())), receiver));
        DestroyWindow(window);
    }

    std::vector<std::string> added_;
    int refreshed_ = 0;
};

TEST_F(WebDownload, AnswersOfTheServer) {
    const std::string archive = Archive();
    TinyHttpServer server({
        {"/archive.zip",
         Answer("200 OK", "Content-Type: application/x-zip-compressed\r\nContent-Length: 3000\r\n", archive)},
        {"/page.html", Answer("200 OK", "Content-Type: text/html\r\nContent-Length: 6\r\n", "<html>")},
        {"/moved", Answer("302 Found", "Location: /archive.zip\r\nContent-Length: 0\r\n", "")},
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
        testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
        Drop(server.Url(c.path));

        EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, errors.Texts());
        EXPECT_EQ(c.converted ? archive : "", ReadFileBytes(InstallFolder(kAsh) + "lsdownload.pdb"));
        EXPECT_EQ(c.converted ? 1 : 0, refreshed_);
        EXPECT_EQ(c.leftInTemp, FileExists(TempZipPath()));
        if (c.leftInTemp) {
            EXPECT_EQ(archive, ReadFileBytes(TempZipPath()));
        }
        DeleteFileA(TempZipPath().c_str());
    }
}

TEST_F(WebDownload, ProgressCountsKilobytesOfTheDeclaredLength) {
    TinyHttpServer server(
        {{"/big.zip", Answer("200 OK", "Content-Type: application/x-zip-compressed\r\nContent-Length: 5000\r\n",
                             std::string(5000, 'z'))}});
    SetUpPlugins({"zipplugin.dll"});
    std::atomic<int> range{0};
    std::string fileText;
    std::atomic<bool> stop{false};
    // The progress window lives for the transfer only: watch it from aside.
    std::thread watcher([&] {
        while (!stop) {
            HWND progress = FindWindowA(nullptr, "Lodestow Progress");
            if (progress) {
                int high = static_cast<int>(SendDlgItemMessageA(progress, 1021, PBM_GETRANGE, FALSE, 0));
                if (high > range) {
                    range = high;
                    fileText = testkit::WindowText(GetDlgItem(progress, 1022));
                }
            }
            Sleep(1);
        }
    });
    Drop(server.Url("/big.zip"));
    stop = true;
    watcher.join();
    EXPECT_EQ(5000u, ReadFileBytes(InstallFolder(kAsh) + "lsdownload.pdb").size());
    EXPECT_EQ(5000 / 1024 + 1, range.load());
    EXPECT_EQ("from http://127.0.0.1", fileText);
}

TEST_F(WebDownload, NothingIsFetchedWithoutAUserAndDroppedFilesGoTheAddWay) {
    TinyHttpServer server({});
    SetUpPlugins({"zipplugin.dll"});
    testkit::WindowAnswerer errors("Lodestow Error", "OK", testkit::WindowAnswerer::ThisProcess());
    Drop(server.Url("/archive.zip"), -1);
    EXPECT_EQ((std::vector<std::string>{"Please select a user before dropping a web link."}), errors.Texts());
    EXPECT_EQ(0, server.Requests());

    Drop("C:\\documents\\Game.prc", 0, 1);
    Drop("ignored", 0, 7);
    EXPECT_EQ((std::vector<std::string>{"C:\\documents\\Game.prc"}), added_);
    EXPECT_EQ(0, server.Requests());
}

}  // namespace
}  // namespace dialogtest
