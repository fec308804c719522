#include "DialogFixture.h"

#include <shlwapi.h>

#include <cstdint>
#include <thread>

#include "PluginHost.h"
#include "SimControl.h"
#include "Users.h"
#include "WindowDriver.h"

namespace dialogtest {

void DialogTest::SetUp() {
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
    testkit::RemoveTree(PluginFolder());
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
}

void DialogTest::TearDown() {
    UnloadPlugins();
    FreeUsers();
    testkit::RemoveTree(PluginFolder());
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Lodestow");
}

void DialogTest::SetUpUsers(const std::vector<palmsim::SimUser>& users) {
    palmsim::DesktopSetup setup;
    setup.simFolder = sim_.Path();
    setup.rootFolder = root_.Path();
    setup.users = users;
    std::string error;
    ASSERT_TRUE(palmsim::SetUpDesktop(setup, error)) << error;
    ASSERT_EQ(static_cast<short>(users.size()), LoadUsers());
}

std::string DialogTest::PluginFolder() const {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    PathRemoveFileSpecA(path);
    return std::string(path) + "\\lsplugins\\";
}

void DialogTest::SetUpPlugins(const std::vector<std::string>& dlls) {
    UnloadPlugins();
    testkit::RemoveTree(PluginFolder());
    CreateDirectoryA(PluginFolder().c_str(), nullptr);
    for (const std::string& dll : dlls) {
        ASSERT_TRUE(CopyFileA(palmsim::BinPath(dll.c_str()).c_str(), (PluginFolder() + dll).c_str(), FALSE)) << dll;
    }
    LoadPlugins(nullptr, false);
}

void DriveDialog(const std::string& title, const std::function<void(HWND)>& actions,
                 const std::function<void()>& runModal) {
    std::thread driver([&] {
        HWND dialog = testkit::WaitForWindow(title);
        if (!dialog) {
            ADD_FAILURE() << "no window \"" << title << "\"";
            return;
        }
        actions(dialog);
        if (IsWindow(dialog)) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    runModal();
    driver.join();
}

void Click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PickComboEntry(HWND dialog, int id, int index) {
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string ComboText(HWND dialog, int id) {
    LRESULT selected = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) {
        return {};
    }
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

namespace {

void PutBE32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutBE32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    PutBE32(png, Crc32(body));
}

// A PNG whose image data is one zlib stream of stored deflate blocks: no
// compression library is needed for screenshots.
std::string EncodePng(int width, int height, const std::string& rgbRows) {
    std::string header;
    PutBE32(header, static_cast<uint32_t>(width));
    PutBE32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);

    std::string zlib("\x78\x01", 2);
    const size_t total = rgbRows.size();
    size_t offset = 0;
    do {
        size_t piece = std::min<size_t>(total - offset, 65535);
        bool last = offset + piece == total;
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(piece & 0xFF);
        zlib += static_cast<char>(piece >> 8);
        zlib += static_cast<char>(~piece & 0xFF);
        zlib += static_cast<char>((~piece >> 8) & 0xFF);
        zlib.append(rgbRows, offset, piece);
        offset += piece;
    } while (offset < total);
    uint32_t a = 1, b = 0;
    for (unsigned char byte : rgbRows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(zlib, (b << 16) | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", "");
    return png;
}

}  // namespace

void SaveScreenshot(HWND window, const std::string& name) {
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
    GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    std::string rows;
    rows.reserve(static_cast<size_t>(width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x) {
            const char* bgra = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            rows += bgra[2];
            rows += bgra[1];
            rows += bgra[0];
        }
    }
    // The test runs in build/<config>/desktop.
    CreateDirectoryA("..\\screenshots", nullptr);
    testkit::WriteFileBytes("..\\screenshots\\" + name + ".png", EncodePng(width, height, rows));
}

}  // namespace dialogtest
