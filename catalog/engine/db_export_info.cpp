#include "catalog/engine/db_export_info.h"

#include <fstream>

#include "platform/system/fs.h"
#include "platform/system/text.h"

namespace cat {

namespace {

std::string InFolder(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kExportInfoFile;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

bool WriteExportInfo(const std::string& folder, const std::string& myDocuments, const std::string& desktop) {
    const std::string text = "[ExportInfo]\r\nMyDocuments=" + myDocuments + "\r\nDesktop=" + desktop + "\r\n";
    sys::AtomicFile f;
    return f.Open(InFolder(folder)) && f.Write(text) && f.Commit(true);
}

void ReadExportInfo(const std::string& folder, std::string& myDocuments, std::string& desktop) {
    myDocuments.clear();
    desktop.clear();
    std::ifstream in(InFolder(folder), std::ios::binary);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inSection = sys::EqualsNoCase(line, "[ExportInfo]");
            continue;
        }
        const auto eq = line.find('=');
        if (!inSection || eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1)).substr(0, 260);
        if (sys::EqualsNoCase(key, "MyDocuments")) myDocuments = value;
        else if (sys::EqualsNoCase(key, "Desktop")) desktop = value;
    }
}

}  // namespace cat
