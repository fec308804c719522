// Opens each file of FOLDER, reads it as the engine reads a page and closes
// it: the work a site of pages cannot spare over the same text as one page,
// whoever converts it. scripts/bench times it beside a site's conversion.
//   ebook_read_pages FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The page's head, then its length, and the rest only when the head was not
// all of it.
bool ReadPage(const std::string& path) {
    static char buffer[32 * 1024];
    const int file = open(path.c_str(), O_RDONLY);
    if (file < 0) return false;
    ssize_t got = read(file, buffer, sizeof buffer);
    const off_t length = got < 0 ? -1 : lseek(file, 0, SEEK_END);
    bool failed = length < 0;
    if (!failed && length > got) {
        failed = lseek(file, got, SEEK_SET) != got;
        while (!failed && (got = read(file, buffer, sizeof buffer)) > 0) {
        }
        failed = failed || got < 0;
    }
    close(file);
    return !failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ebook_read_pages FOLDER\n");
        return 2;
    }
    DIR* folder = opendir(argv[1]);
    if (!folder) {
        std::perror(argv[1]);
        return 1;
    }
    int status = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string(argv[1]) + "/" + entry->d_name;
        if (!ReadPage(path)) {
            std::perror(path.c_str());
            status = 1;
            break;
        }
    }
    closedir(folder);
    return status;
}
