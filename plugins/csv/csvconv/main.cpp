// csvconv SUBCOMMAND ...: runs one converter core on files.
#include <cstdio>
#include <cstring>

#include "Subcommands.h"

namespace {

// One row of the command table: main finds it by name, and the usage list prints both texts.
struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

const Subcommand kSubcommands[] = {
    {"handbase", "[-s SEPARATOR] [-n] INPUT.csv OUTPUT.PDB DBNAME   (-n: first row holds field names)",
     csvconv::RunHanDBase},
    {"rowkeeper", "[-s SEPARATOR] INPUT.csv OUTPUT.PDB DBNAME", csvconv::RunRowkeeper},
    {"jfile", "[-s SEPARATOR] INPUT.csv OUTPUT.PDB DBNAME [INFO.ifo]", csvconv::RunJFile},
    {"jfilepro", "[-s SEPARATOR] INPUT.csv OUTPUT.PDB DBNAME", csvconv::RunJFilePro},
    {"mobiledb", "INPUT.csv OUTPUT.PDB DBNAME WIDTHS SEPARATOR", csvconv::RunMobileDb},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const Subcommand& command : kSubcommands) {
            // The program and subcommand names are dropped: for "csvconv jfile a b c" the entry
            // gets argc 3 with "a" as argv[0].
            if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
        }
    }
    // Reached without a subcommand or with an unknown one. The exit code 2 is also what the
    // entries return for wrong arguments.
    std::fprintf(stderr, "usage:\n");
    for (const Subcommand& command : kSubcommands) std::fprintf(stderr, "  csvconv %s %s\n", command.name, command.usage);
    return 2;
}
