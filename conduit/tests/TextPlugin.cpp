// A converter plug-in for the conduit's tests: a ".txt" document becomes a
// record database named after the document, one record holding its text. A
// document whose text begins with "FAIL" fails with a message.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "PluginApi.h"
#include "palmdb/DatabaseWriter.h"

extern "C" {

int LS_PLUGIN_CALL CanConvert(const char* extension) { return lstrcmpiA(extension, ".txt") == 0; }

int LS_PLUGIN_CALL Convert(const char* sourceFolder, const char* destinationFolder, const char* fileName,
                           char* message, ProgressCallback progress) {
    try {
        std::ifstream in(std::string(sourceFolder) + fileName, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) return 2;
        progress(-1, 2, fileName);
        if (text.rfind("FAIL", 0) == 0) {
            std::snprintf(message, kPluginMessageSize, "cannot convert %s", fileName);
            return 7;
        }
        std::string base = fileName;
        base = base.substr(0, base.find_last_of('.'));
        palmdb::DatabaseContent content;
        content.header.name = base;
        content.header.type = palmdb::FourCC("TEXt");
        content.header.creator = palmdb::FourCC("LsTs");
        content.records.push_back({0x40, 0x1234, palmdb::Bytes(text.begin(), text.end())});
        auto bytes = palmdb::BuildDatabase(content);
        progress(1, 2, fileName);
        std::ofstream out(std::string(destinationFolder) + base + ".PDB", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        progress(2, 2, fileName);
        return out.good() ? 0 : 3;
    } catch (...) {
        return 4;
    }
}

}  // extern "C"
