/*
 * Takes an item dropped on the main window and either queues it as a file or fetches it as a web
 * link over WinInet. DownloadDroppedLink owns the string; DownloadLink checks the user, opens the
 * progress window and the session, and LinkDownload sends one GET and branches on the status. The
 * body is gathered in memory and goes to SaveAndConvertDownload only when it has been read to its
 * end, so a broken transfer leaves no file. Failed WinInet calls travel up as InternetFailure and
 * are reported in DownloadLink, while refusals such as a wrong type are shown where they are
 * found.
 */
#include "WebDownload.h"

#include "InstallCore.h"
#include "MessageBox.h"
#include "PluginHost.h"
#include "ProgressDlg.h"
#include "Users.h"

#include <wininet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD_PTR kContext = 1;
// Both the largest read and the unit of one progress step when the length is known.
constexpr size_t kStepBytes = 1024;

// Lets unique_ptr own WinInet handles. In Run the request is declared after its connection, so it
// is closed first, and the session in DownloadLink outlives both.
struct InternetHandleCloser {
    void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// A WinInet call that failed; reported with the system's text for the error.
struct InternetFailure {
    DWORD error;
};

void ShowError(const DropReceiver& receiver, const std::string& text) {
    MessageBoxA(receiver.window, text.c_str(), "Lodestow Error", MB_OK | MB_ICONERROR);
}

void ReportInternetFailure(const DropReceiver& receiver, DWORD error) {
    char text[512] = {};
    // WinInet keeps its error texts in its own DLL, so that module is searched before the system
    // table. Inserts are ignored because no arguments are passed for them. If neither source knows
    // the code, the number itself is shown.
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleA("wininet.dll"), error, 0, text, sizeof text, nullptr);
    std::string message = length ? std::string(text, length) : ui::Format("Internet error %lu.", error);
    MessageBoxA(receiver.window, message.c_str(), "Lodestow", MB_OK | MB_ICONEXCLAMATION);
}

// Wrap the WinInet call directly in this: another API call in between could overwrite the thread's
// last error before it is read.
HINTERNET Checked(HINTERNET handle) {
    if (!handle) {
        throw InternetFailure{GetLastError()};
    }
    return handle;
}

std::string Lowered(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 would be as plain char. The length stays the same, and RedirectLocation
    // relies on that.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct UrlParts {
    std::string server;
    std::string object;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};

UrlParts SplitUrl(const std::string& url) {
    char server[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
    // The path is a part of the address, so a buffer of the address length plus two holds it with
    // its terminator.
    std::vector<char> object(url.size() + 2);
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = server;
    parts.dwHostNameLength = sizeof server;
    parts.lpszUrlPath = object.data();
    parts.dwUrlPathLength = static_cast<DWORD>(object.size());
    if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
        throw InternetFailure{GetLastError()};
    }
    UrlParts result;
    result.server = server;
    result.object = object.data();
    if (result.object.empty()) {
        result.object.push_back('/');
    }
    result.port = parts.nPort;
    return result;
}

// Reads one header, or the whole header block, as text, growing the buffer as needed. A missing
// header and a failed query both give nullopt.
std::optional<std::string> QueryText(HINTERNET request, DWORD what) {
    std::vector<char> buffer(1024);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        // Set back on each pass, because the call can advance it to the next header of the same
        // name.
        DWORD index = 0;
        if (HttpQueryInfoA(request, what, buffer.data(), &size, &index)) {
            return std::string(buffer.data(), size);
        }
        // When the buffer is too small, the call stores the needed size in size. Going on only if
        // that is larger than the buffer makes each retry grow, so the loop cannot run forever.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) {
            return std::nullopt;
        }
        buffer.resize(size + 1);
    }
}

// The value of "location:" in the raw headers, up to the end of its line,
// without the white space before it; the header name is found without
// regard to case, the address is kept as sent.
std::optional<std::string> RedirectLocation(const std::string& headers) {
    std::string lowered = Lowered(headers);
    size_t start = lowered.find("location:");
    if (start == std::string::npos) {
        return std::nullopt;
    }
    start += std::strlen("location:");
    size_t end = headers.find_first_of("\r\n", start);
    std::string value = headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    return value.substr(first, last - first + 1);
}

// The declared length of the answer; nullopt when there is none.
// A declared length that is not a plain number counts as too large.
std::optional<unsigned long long> DeclaredLength(HINTERNET request) {
    std::optional<std::string> text = QueryText(request, HTTP_QUERY_CONTENT_LENGTH);
    if (!text) {
        return std::nullopt;
    }
    const char* digits = text->c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, 10);
    // strtoull skips leading blanks and accepts a sign, so the first character must itself be a
    // digit. "2048" gives 2048; "-1", " 5", "12x" and a number out of range give the largest
    // value, which Receive refuses. errno is cleared beforehand because a success does not reset
    // it.
    if (end == digits || *end != '\0' || errno == ERANGE || !std::isdigit(static_cast<unsigned char>(*digits))) {
        return ~0ull;
    }
    return value;
}

// One download for one receiver. It keeps references, so the receiver and the progress window must
// outlive it.
class LinkDownload {
public:
    LinkDownload(const DropReceiver& receiver, CLSProgressDlg& progress) : receiver_(receiver), progress_(progress) {}

    void Run(HINTERNET session, const std::string& url) {
        UrlParts parts = SplitUrl(url);
        InternetHandle connection(
            Checked(InternetConnectA(session, parts.server.c_str(), parts.port, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                     INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY, kContext)));
        // A redirect comes back to us as it is: its headers must name a zip
        // archive before it is followed, once.
        InternetHandle request(
            Checked(HttpOpenRequestA(connection.get(), "GET", parts.object.c_str(), nullptr, "Lodestow", nullptr,
                                     INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT, kContext)));
        // The session is opened without an agent name, so the header is added here; the "Lodestow"
        // given to HttpOpenRequestA is its referrer argument. A length of -1 lets the call measure
        // the string.
        HttpAddRequestHeadersA(request.get(), "User-Agent: Lodestow\r\n", static_cast<DWORD>(-1),
                               HTTP_ADDREQ_FLAG_ADD_IF_NEW);
        if (!HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) {
            throw InternetFailure{GetLastError()};
        }
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
            throw InternetFailure{GetLastError()};
        }
        // Just 302 is followed and just 200 is read. Other codes, such as 301 or 404, end in the
        // error box with their number.
        if (status == 302) {
            FollowRedirect(session, request.get(), status);
        } else if (status == 200) {
            Receive(request.get(), parts.server, status);
        } else {
            ServerError(status);
        }
    }

private:
    void ServerError(DWORD status) {
        ShowError(receiver_, ui::Format("Error requesting file from the server (%ld)", static_cast<long>(status)));
    }
    void NotAZip() { ShowError(receiver_, "Unable to retrieve file - not a zip file"); }

    void FollowRedirect(HINTERNET session, HINTERNET request, DWORD status) {
        std::string headers = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF).value_or("");
        if (!ContainsZip(Lowered(headers).c_str())) {
            NotAZip();
            return;
        }
        std::optional<std::string> location = RedirectLocation(headers);
        HINTERNET target =
            location ? InternetOpenUrlA(session, location->c_str(), nullptr, 0, INTERNET_FLAG_TRANSFER_BINARY, kContext)
                     : nullptr;
        // Tested by hand instead of through Checked, so a missing address and a failed open both
        // show the server error box. The status in it is still the 302 of the first answer.
        if (!target) {
            ServerError(status);
            return;
        }
        InternetHandle file(target);
        UrlParts parts = SplitUrl(*location);
        progress_.SetStageLabel("Downloading");
        progress_.Start(0, "from http://" + parts.server + " (size unavailable)");
        std::vector<uint8_t> data;
        if (!ReadToEnd(file.get(), data)) {
            ServerError(status);
            return;
        }
        if (!data.empty()) {
            SaveAndConvertDownload(data.data(), data.size(), receiver_);
        }
    }

    void Receive(HINTERNET request, const std::string& server, DWORD status) {
        std::string type = Lowered(QueryText(request, HTTP_QUERY_CONTENT_TYPE).value_or(""));
        // ContainsZip is case-sensitive, hence the lowering. It matches anywhere in the text, so
        // "application/zip" and "application/x-zip-compressed" both pass.
        if (!ContainsZip(type.c_str())) {
            NotAZip();
            return;
        }
        std::optional<unsigned long long> declared = DeclaredLength(request);
        if (!declared) {
            // No length given: read to the end, as after a redirect.
            progress_.SetStageLabel("Downloading");
            progress_.Start(0, "from http://" + server + " (size unavailable)");
            std::vector<uint8_t> data;
            if (!ReadToEnd(request, data)) {
                ServerError(status);
            } else if (!data.empty()) {
                SaveAndConvertDownload(data.data(), data.size(), receiver_);
            }
            return;
        }
        // A length this process cannot hold is refused before anything is
        // read; a smaller one may still fail to be allocated.
        if (*declared >= static_cast<unsigned long long>(PTRDIFF_MAX) - kStepBytes) {
            // An unreadable length, returned as the largest value, is caught here too. In a 32-bit
            // process the limit is 2147483647 - 1024 = 2147482623. Passing this check is what
            // makes the cast to size_t below lossless.
            ServerError(status);
            return;
        }
        const size_t length = static_cast<size_t>(*declared);
        // The nothrow form turns a failed allocation into the server error box; a thrown bad_alloc
        // would reach DownloadDroppedLink, whose message speaks of a temporary file.
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length + 1]);
        if (!buffer) {
            ServerError(status);
            return;
        }
        progress_.SetStageLabel("Downloading");
        // For 2500 bytes this is 2500 / 1024 + 1 = 3 steps, matching reads of 1024, 1024 and 452.
        // An exact multiple gets one step more than the loop takes. The cap keeps the count within
        // an int.
        progress_.Start(static_cast<int>(std::min<size_t>(length / kStepBytes + 1, 0x7FFFFFFF)),
                        "from http://" + server);
        size_t received = 0;
        while (received < length) {
            progress_.Step();
            // Never asks for more than is still due, so the buffer cannot overflow even if the
            // server sends more than it declared.
            DWORD want = static_cast<DWORD>(std::min(kStepBytes, length - received));
            DWORD got = 0;
            // A chunk may arrive in pieces; a step stands for 1024 bytes.
            while (want > 0) {
                if (!InternetReadFile(request, buffer.get() + received, want, &got)) {
                    throw InternetFailure{GetLastError()};
                }
                if (got == 0) {
                    break;
                }
                received += got;
                want -= got;
            }
            // The answer ended in the middle of a chunk. Without leaving here the outer loop would
            // never finish, because received no longer grows.
            if (got == 0 && want > 0) {
                break;
            }
        }
        // An answer shorter than it declared is not the archive it names.
        if (received != length) {
            ServerError(status);
            return;
        }
        SaveAndConvertDownload(buffer.get(), length, receiver_);
    }

    // False when the data does not fit in memory.
    static bool ReadToEnd(HINTERNET file, std::vector<uint8_t>& data) {
        uint8_t chunk[4096];
        for (;;) {
            DWORD got = 0;
            if (!InternetReadFile(file, chunk, sizeof chunk, &got)) {
                throw InternetFailure{GetLastError()};
            }
            // InternetReadFile reports the end of the data as a success with zero bytes.
            if (got == 0) {
                return true;
            }
            try {
                data.insert(data.end(), chunk, chunk + got);
            } catch (const std::bad_alloc&) {
                // Gives the memory question back to the caller as false, so it can show the server
                // error instead of letting the exception pass on.
                data.clear();
                return false;
            }
        }
    }

    const DropReceiver& receiver_;
    CLSProgressDlg& progress_;
};

void DownloadLink(const char* text, const DropReceiver& receiver) {
    // TranslateNow needs a user; nothing is fetched for nobody.
    if (!GetUserRecord(receiver.userIndex)) {
        ShowError(receiver, "Please select a user before dropping a web link.");
        return;
    }
    auto progress = std::make_unique<CLSProgressDlg>(receiver.window);
    // If the window cannot be created the download still runs; the object exists either way, and
    // LinkDownload needs it.
    if (progress->Create()) {
        progress->ShowParts(false);
        progress->SetStageLabel("Connecting");
        ShowWindow(progress->Handle(), SW_SHOW);
    }
    InternetHandle session(InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        // Saved before the progress window is destroyed, since that can change the thread's last
        // error.
        DWORD error = GetLastError();
        progress.reset();
        ReportInternetFailure(receiver, error);
        return;
    }
    try {
        LinkDownload(receiver, *progress).Run(session.get(), text);
    } catch (const InternetFailure& failure) {
        // By now unwinding has closed the request and the connection. The progress window goes
        // before the message box, so it does not stay behind it while the box waits.
        progress.reset();
        ReportInternetFailure(receiver, failure.error);
    }
}

}  // namespace

char* NewDroppedItemString(const char* text) {
    size_t length = std::strlen(text);
    // Must stay new[], because DownloadDroppedLink frees the string through unique_ptr<char[]>.
    // The text must not be null: strlen reads it.
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

bool ContainsZip(const char* text) {
    return std::strstr(text, "zip") != nullptr;
}

LRESULT DownloadDroppedLink(WPARAM wParam, LPARAM lParam, const DropReceiver& receiver) {
    // Ownership is taken before anything else, so each return and each exception below frees the
    // string.
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(lParam));
    if (!text) {
        return 0;
    }
    try {
        // 1 marks a file and 0 a link; with other values the string is just freed.
        if (wParam == 1) {
            if (receiver.addFile) {
                receiver.addFile(text.get());
            }
        } else if (wParam == 0) {
            DownloadLink(text.get(), receiver);
        }
    } catch (const std::bad_alloc&) {
        // Strings and vectors below may run out of memory; catching that here keeps the exception
        // out of the window procedure that called.
        ShowError(receiver, "Cannot create temporary file");
    }
    return 0;
}

int SaveAndConvertDownload(const uint8_t* data, size_t size, const DropReceiver& receiver) {
    char folder[MAX_PATH] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    // With too small a buffer GetTempPathA returns the size it needs, so a result that does not
    // fit counts as a failure as well.
    if (length == 0 || length >= sizeof folder) {
        ShowError(receiver, "Cannot create temporary file");
        return 1;
    }
    // The folder comes with a trailing backslash; dropping it avoids a double one. "C:\Temp\"
    // becomes "C:\Temp\lsdownload.zip".
    if (folder[length - 1] == '\\') {
        folder[length - 1] = '\0';
    }
    std::string path = std::string(folder) + "\\lsdownload.zip";
    // MAX_PATH counts the terminating null, so 259 characters is the longest path accepted.
    if (path.size() >= MAX_PATH) {
        ShowError(receiver, "Cannot create temporary file");
        return 1;
    }
    // Replaces an archive left from before. The share mode of 0 locks others out while the handle
    // is open, so it must be closed before the plug-in reads the file or it is deleted.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ShowError(receiver, "Cannot create temporary file");
        return 1;
    }
    bool written = true;
    for (size_t done = 0; written && done < size;) {
        // WriteFile takes a DWORD count while size may be larger, so the data goes out in pieces
        // of at most 1 MiB: 2500000 bytes become 1048576, 1048576 and 402848. A short write counts
        // as a failure.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
        DWORD wrote = 0;
        written = WriteFile(file, data + done, piece, &wrote, nullptr) && wrote == piece;
        done += wrote;
    }
    CloseHandle(file);
    // A partial archive is not left where a plug-in would take it.
    if (!written) {
        DeleteFileA(path.c_str());
        ShowError(receiver, "Cannot create temporary file");
        return 1;
    }

    char drive[_MAX_DRIVE], directory[_MAX_DIR], baseName[_MAX_FNAME], extension[_MAX_EXT];
    // The extension keeps its dot and the directory its backslashes: "C:", "\Temp\", "lsdownload"
    // and ".zip".
    _splitpath(path.c_str(), drive, directory, baseName, extension);
    HMODULE plugin = FindPluginForExtension(extension);
    if (!plugin) {
        ShowError(receiver, "Cannot find ZIP Plugin");
        return 1;
    }
    TranslateNow(receiver.userIndex, plugin, baseName, extension, drive, directory);
    // Only after TranslateNow has returned, since it is given the archive by path and not by
    // content.
    DeleteFileA(path.c_str());
    if (receiver.refreshInstallList) {
        receiver.refreshInstallList();
    }
    return 0;
}
