#include "platform/system/knownfolders.h"

#include "platform/system/dynlib.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace sys {

namespace fs = std::filesystem;

namespace {

// An environment variable holding an absolute path, or empty.
fs::path AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    return fs::path(v);
}

fs::path Trimmed(fs::path p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

fs::path Home() {
    if (fs::path h = AbsoluteEnv("TOLVEX_PROFILE_DIR"); !h.empty()) return h;
    if (fs::path h = AbsoluteEnv("HOME"); !h.empty()) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
    return fs::path("/tmp");
}

fs::path ConfigHome() {
    if (fs::path p = AbsoluteEnv("XDG_CONFIG_HOME"); !p.empty()) return p;
    return Home() / ".config";
}

// Looks key (e.g. "XDG_PICTURES_DIR") up in user-dirs.dirs.
fs::path UserDir(std::string_view key) {
    std::ifstream in(ConfigHome() / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        std::string_view rest(line);
        rest.remove_prefix(i);
        if (rest.substr(0, key.size()) != key) continue;
        rest.remove_prefix(key.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '=') continue;
        rest.remove_prefix(1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '"') continue;
        rest.remove_prefix(1);
        const size_t end = rest.find('"');
        if (end == std::string_view::npos) continue;
        std::string value;
        for (size_t k = 0; k < end; ++k) {
            if (rest[k] == '\\' && k + 1 < end) ++k;  // shell-style escape
            value.push_back(rest[k]);
        }
        if (value.rfind("$HOME", 0) == 0) {
            std::string tail = value.substr(5);
            if (!tail.empty() && tail.front() != '/') continue;
            while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
            return tail.empty() ? Home() : Home() / tail;
        }
        if (!value.empty() && value.front() == '/') return fs::path(value);
    }
    return {};
}

fs::path ProgramFolder() {
    if (fs::path p = AbsoluteEnv("TOLVEX_PROGRAM_DIR"); !p.empty()) return p;
    const fs::path exe = GetModuleFileName(nullptr);
    return exe.empty() ? fs::current_path() : exe.parent_path();
}

struct UserDirSpec {
    const char* override;
    const char* xdgKey;
    const char* fallback;
};

fs::path UserFolder(const UserDirSpec& s) {
    if (fs::path p = AbsoluteEnv(s.override); !p.empty()) return p;
    if (fs::path p = AbsoluteEnv(s.xdgKey); !p.empty()) return p;
    if (fs::path p = UserDir(s.xdgKey); !p.empty()) return p;
    return Home() / s.fallback;
}

// Empty for an unknown id.
fs::path Resolve(KnownFolder id) {
    switch (id) {
        case KnownFolder::RoamingAppData:
            if (fs::path p = AbsoluteEnv("TOLVEX_ROAMINGAPPDATA_DIR"); !p.empty()) return p;
            if (fs::path p = AbsoluteEnv("XDG_DATA_HOME"); !p.empty()) return p;
            return Home() / ".local/share";
        case KnownFolder::LocalAppData:
            if (fs::path p = AbsoluteEnv("TOLVEX_LOCALAPPDATA_DIR"); !p.empty()) return p;
            if (fs::path p = AbsoluteEnv("XDG_STATE_HOME"); !p.empty()) return p;
            return Home() / ".local/state";
        case KnownFolder::Cache:
            if (fs::path p = AbsoluteEnv("TOLVEX_CACHE_DIR"); !p.empty()) return p;
            if (fs::path p = AbsoluteEnv("XDG_CACHE_HOME"); !p.empty()) return p;
            return Home() / ".cache";
        case KnownFolder::ProgramData: {
            if (fs::path p = AbsoluteEnv("TOLVEX_PROGRAMDATA_DIR"); !p.empty()) return p;
            if (const char* dirs = std::getenv("XDG_DATA_DIRS"); dirs && *dirs) {
                std::string_view all(dirs);
                while (!all.empty()) {
                    const size_t colon = all.find(':');
                    const std::string_view first = all.substr(0, colon);
                    if (!first.empty() && first.front() == '/') return fs::path(std::string(first));
                    if (colon == std::string_view::npos) break;
                    all.remove_prefix(colon + 1);
                }
            }
            return fs::path("/usr/local/share");
        }
        case KnownFolder::Profile: return Home();
        case KnownFolder::Documents: return UserFolder({"TOLVEX_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR", "Documents"});
        case KnownFolder::Pictures: return UserFolder({"TOLVEX_PICTURES_DIR", "XDG_PICTURES_DIR", "Pictures"});
        case KnownFolder::Desktop: return UserFolder({"TOLVEX_DESKTOP_DIR", "XDG_DESKTOP_DIR", "Desktop"});
        case KnownFolder::Music: return UserFolder({"TOLVEX_MUSIC_DIR", "XDG_MUSIC_DIR", "Music"});
        case KnownFolder::Videos: return UserFolder({"TOLVEX_VIDEOS_DIR", "XDG_VIDEOS_DIR", "Videos"});
        case KnownFolder::Downloads: return UserFolder({"TOLVEX_DOWNLOADS_DIR", "XDG_DOWNLOAD_DIR", "Downloads"});
        case KnownFolder::ProgramFiles:
            if (fs::path p = AbsoluteEnv("TOLVEX_PROGRAMFILES_DIR"); !p.empty()) return p;
            return ProgramFolder().parent_path() / "lib";
        case KnownFolder::Program: return ProgramFolder();
        case KnownFolder::Temp:
            if (fs::path p = AbsoluteEnv("TOLVEX_TEMP_DIR"); !p.empty()) return p;
            if (fs::path p = AbsoluteEnv("TMPDIR"); !p.empty()) return p;
            return fs::path("/tmp");
    }
    return {};
}

}  // namespace

HRESULT SHGetKnownFolderPath(KnownFolder id, DWORD flags, HANDLE token, fs::path* path) {
    (void)token;
    if (!path) return E_INVALIDARG;
    fs::path p = Resolve(id);
    if (p.empty()) return E_INVALIDARG;
    p = Trimmed(p);
    if (flags & KF_FLAG_CREATE) {
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec || !fs::is_directory(p)) {
            const int e = ec ? ec.value() : ENOTDIR;
            return HRESULT_FROM_WIN32(e == EACCES || e == EPERM || e == EROFS ? ERROR_ACCESS_DENIED
                                      : e == ENOTDIR || e == EEXIST      ? ERROR_DIRECTORY
                                      : e == ENOSPC                      ? ERROR_DISK_FULL
                                                                         : ERROR_PATH_NOT_FOUND);
        }
    }
    *path = std::move(p);
    return S_OK;
}

fs::path GetKnownFolderPath(KnownFolder id) {
    fs::path p;
    SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &p);
    return p;
}

HRESULT SHGetFolderPath(void* window, int csidl, HANDLE token, DWORD flags, fs::path* path) {
    (void)window;
    (void)flags;
    KnownFolder id;
    switch (csidl & ~CSIDL_FLAG_MASK) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY: id = KnownFolder::Desktop; break;
        case CSIDL_PERSONAL: id = KnownFolder::Documents; break;
        case CSIDL_MYMUSIC: id = KnownFolder::Music; break;
        case CSIDL_MYVIDEO: id = KnownFolder::Videos; break;
        case CSIDL_MYPICTURES: id = KnownFolder::Pictures; break;
        case CSIDL_APPDATA: id = KnownFolder::RoamingAppData; break;
        case CSIDL_LOCAL_APPDATA: id = KnownFolder::LocalAppData; break;
        case CSIDL_COMMON_APPDATA: id = KnownFolder::ProgramData; break;
        case CSIDL_PROGRAM_FILES:
        case CSIDL_PROGRAM_FILES_COMMON: id = KnownFolder::ProgramFiles; break;
        case CSIDL_PROFILE: id = KnownFolder::Profile; break;
        default: return E_INVALIDARG;
    }
    return SHGetKnownFolderPath(id, (csidl & CSIDL_FLAG_CREATE) ? KF_FLAG_CREATE : KF_FLAG_DEFAULT, token, path);
}

fs::path GetTempPath() { return GetKnownFolderPath(KnownFolder::Temp); }

}  // namespace sys
