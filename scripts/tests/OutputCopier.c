/* Stands in for a program under test in the wine-exec test: writes the bytes
 * of one file to its error output and those of another to its output,
 * untranslated, and ends with the status it is given.
 *   outputcopier.exe STATUS ERROR-FILE [OUTPUT-FILE]
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

static int Copy(const char* path, FILE* to) {
    FILE* from = fopen(path, "rb");
    if (!from) {
        return 0;
    }
    char buffer[4096];
    size_t size;
    while ((size = fread(buffer, 1, sizeof buffer, from)) > 0) {
        fwrite(buffer, 1, size, to);
    }
    fclose(from);
    fflush(to);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    /* Text mode would turn each "\n" into "\r\n". */
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (!Copy(argv[2], stderr) || (argc > 3 && !Copy(argv[3], stdout))) {
        return 2;
    }
    return atoi(argv[1]);
}
