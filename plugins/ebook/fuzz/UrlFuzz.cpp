// Bases and links of any shape through the URL functions: nothing is ever
// longer than 2047 characters, and no path the link rule admits breaks it,
// as a second, plainer reading of the rule checks.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LinkedPaths.h"
#include "Url.h"

namespace {

constexpr std::size_t kMaxPart = 4096;

void Require(bool condition) {
    if (!condition) std::abort();
}

// A buffer of kUrlSize bytes with a guard after it.
struct Buffer {
    char bytes[ebook::kUrlSize + 8];
    // The fill is not zero, so a function that writes no terminator fails the memchr in Check, and
    // a changed byte among the last 8 shows a write past kUrlSize.
    Buffer() { std::memset(bytes, 0x5A, sizeof bytes); }
    char* get() { return bytes; }
    void Check() const {
        Require(std::memchr(bytes, 0, ebook::kUrlSize) != nullptr);
        for (std::size_t i = ebook::kUrlSize; i < sizeof bytes; ++i) Require(bytes[i] == 0x5A);
    }
};

// Folds A to Z only, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// Splits at either slash and keeps empty parts, so positions are fixed: "\\srv\share\a" gives "",
// "", "srv", "share", "a", and "c:\a" gives "c:", "a".
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts(1);
    for (char c : path) {
        if (c == '/' || c == '\\')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The name is cut at its first dot and then loses trailing spaces, so "NUL .txt" counts as nul.
// Ports run from 1 to 9: "com1" is a device, "com0" and "com10" are not.
bool IsDevice(std::string name) {
    name = Lower(name.substr(0, name.find('.')));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : kNames)
        if (name == device) return true;
    return name.size() == 4 && (name.rfind("com", 0) == 0 || name.rfind("lpt", 0) == 0) && name[3] >= '1' &&
           name[3] <= '9';
}

// What an admitted path must be: no control byte; a full drive path, or a
// path on the source's own share that stays below it; no stream and no
// device in any component.
bool MayOpen(const std::string& path, const std::string& source) {
    // Read as unsigned, so bytes from 0x80 up are not taken for negative values below 0x20.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return false;
    const std::vector<std::string> parts = Components(path);
    // The slash after the colon is required: "c:a" is relative to the drive's current folder and
    // does not count as a full path.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '/' || path[2] == '\\');
    // Checking starts after the drive, or at the server name of a share path.
    std::size_t first = 1;
    if (!drive) {
        const std::vector<std::string> own = Components(source);
        // Two empty parts, server, share and at least one part below them make five; the source
        // needs only the first four.
        if (parts.size() < 5 || own.size() < 4 || !parts[0].empty() || !parts[1].empty()) return false;
        // A server of "." or "?" would be the Windows device namespace, not a share.
        if (parts[2] == "." || parts[2] == "?" || parts[2].empty() || parts[3].empty()) return false;
        if (Lower(parts[2]) != Lower(own[2]) || Lower(parts[3]) != Lower(own[3])) return false;
        first = 2;
    }
    int depth = 0;
    for (std::size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.find(':') != std::string::npos && !(drive && i == 0)) return false;
        if (IsDevice(part)) return false;
        // Depth counts from the first part below the share: "\\srv\share\a\..\..\b" goes 1, 0, -1
        // and is refused. On a drive path the depth is never tested.
        if (i >= 4 || drive) {
            if (part == "..")
                --depth;
            else if (!part.empty() && part != ".")
                ++depth;
            if (!drive && depth < 0) return false;
        }
    }
    return true;
}

}  // namespace

// Bit 0 of the first byte picks a source on a share or on a drive. The rest is the base up to the
// first line feed, then the link; without a line feed it is all base and the link is empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string source = (data[0] & 1) ? "\\\\srv\\share\\site\\index.htm" : "c:\\site\\index.htm";
    const std::size_t split = input.find('\n');
    std::string base = input.substr(0, split);
    std::string link = split == std::string::npos ? std::string() : input.substr(split + 1);
    // Cut at the first zero byte, where the functions under test stop reading, and then at
    // kMaxPart.
    base = base.substr(0, std::min(std::strlen(base.c_str()), kMaxPart));
    link = link.substr(0, std::min(std::strlen(link.c_str()), kMaxPart));

    Buffer resolved, normal, address, fragment, folder, baseElement;
    const char* url = ebook::ResolveLinkUrl(base.c_str(), link.c_str(), resolved.get());
    if (url) {
        resolved.Check();
        // On bools, <= reads as "implies": this fails only when the engine admits a path that
        // MayOpen refuses. The engine may be the stricter one.
        Require(ebook::IsOpenableLinkedPath(url, source.c_str()) <= MayOpen(url, source));
        Require(ebook::SplitFragment(url, address.get(), fragment.get()));
        address.Check();
        fragment.Check();
        char key[ebook::kSiteKeySize + 8];
        std::memset(key, 0x5A, sizeof key);
        ebook::GetSiteKey(url, key);
        Require(std::strlen(key) < ebook::kSiteKeySize && key[ebook::kSiteKeySize] == 0x5A);
    }
    // NormalizeUrl works in place, so the base and its terminator must fit the buffer first.
    if (base.size() < ebook::kUrlSize) {
        std::memcpy(normal.get(), base.c_str(), base.size() + 1);
        ebook::NormalizeUrl(normal.get());
        normal.Check();
        Require(ebook::IsOpenableLinkedPath(normal.get(), source.c_str()) <= MayOpen(normal.get(), source));
        ebook::MakeBaseUrl(normal.get(), folder.get());
        folder.Check();
    }
    if (ebook::MakeBaseElementUrl(link.c_str(), baseElement.get())) baseElement.Check();
    char extension[8];
    ebook::GetExtension(link.c_str(), extension, sizeof extension, true);
    Require(std::strlen(extension) < sizeof extension);
    // The checksum must ignore case, so lowering the link first may not change it.
    Require(ebook::LowerCaseCrc32(link.c_str()) == ebook::LowerCaseCrc32(Lower(link).c_str()));
    return 0;
}
