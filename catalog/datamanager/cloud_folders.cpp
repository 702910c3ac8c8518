// The cloud folders of this desktop, as the clients that synchronise them
// record where they are.
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "catalog/datamanager/data_manager_services.h"
#include "platform/system/knownfolders.h"

namespace {

namespace fs = std::filesystem;

fs::path Home() { return sys::GetKnownFolderPath(sys::KnownFolder::Profile); }

fs::path ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return xdg;
    return Home() / ".config";
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// "~" and "~/..." are the home folder.
fs::path ExpandHome(const std::string& text) {
    if (text == "~") return Home();
    if (text.rfind("~/", 0) == 0) return Home() / text.substr(2);
    return text;
}

// The value of `key = "value"` (quotes optional) in the OneDrive client's
// configuration; empty when the key is not set.
std::string ConfigValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::size_t eq = line.find('=', start);
        if (eq == std::string::npos) continue;
        std::string name = line.substr(start, eq - start);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != key) continue;
        std::string value = line.substr(eq + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

class DesktopCloudFolders : public ICloudFolders {
public:
    bool GetOneDriveFolder(std::string& path) override {
        const fs::path config = ConfigHome() / "onedrive";
        if (!IsFolder(config)) return false;
        const std::string configured = ConfigValue(config / "config", "sync_dir");
        return found(configured.empty() ? Home() / "OneDrive" : ExpandHome(configured), path);
    }
    bool GetOneDriveWorkFolders(std::string&) override { return false; }
    bool GetDropboxFolder(std::string& path) override { return dropbox("personal", path); }
    bool GetDropboxWorkFolder(std::string& path) override { return dropbox("business", path); }

private:
    static bool found(const fs::path& folder, std::string& path) {
        if (!IsFolder(folder)) return false;
        path = folder.string();
        return true;
    }
    // The account's folder in the Dropbox client's info.json.
    static bool dropbox(const char* account, std::string& path) {
        std::ifstream in(Home() / ".dropbox" / "info.json");
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        Json::CharReaderBuilder builder;
        Json::Value root;
        std::string errors;
        const std::string s = text.str();
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(s.data(), s.data() + s.size(), &root, &errors) || !root.isObject()) return false;
        const Json::Value& entry = root[account];
        if (!entry.isObject() || !entry["path"].isString()) return false;
        return found(fs::path(entry["path"].asString()), path);
    }
};

}  // namespace

std::unique_ptr<ICloudFolders> MakeDesktopCloudFolders() { return std::make_unique<DesktopCloudFolders>(); }
