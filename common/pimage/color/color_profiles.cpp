#include "common/pimage/color/color_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "metadata/model/metadata_value.h"
#include "platform/system/eventlog.h"
#include "platform/system/fs.h"
#include "platform/system/knownfolders.h"
#include "platform/system/text.h"

namespace fs = std::filesystem;

namespace {

// Profiles larger than this are not read whole (no real profile comes near).
constexpr std::uintmax_t kMaxProfileBytes = 64u << 20;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::vector<fs::path> SplitFolders(const char* list) {
    std::vector<fs::path> out;
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view part = rest.substr(0, colon);
        if (!part.empty() && part.front() == '/') out.emplace_back(std::string(part));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

fs::path UserProgramColorFolder() {
    return sys::GetKnownFolderPath(sys::KnownFolder::RoamingAppData) / "QEL Systems" / "color";
}

std::string FindProfile(std::string_view fileName) {
    for (const fs::path& dir : GetColorDirectories())
        if (IsFile(dir / fileName)) return (dir / fileName).string();
    for (const fs::path& dir : GetProgramColorFolders())
        if (IsFile(dir / fileName)) return (dir / fileName).string();
    return {};
}

// The colour engine's own sRGB profile, written into the user's program
// colour folder when no folder holds the standard sRGB profile.
void EnsureStandardSRGB() {
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (!FindProfile(kSRGBProfileName).empty()) return;
    const fs::path target = UserProgramColorFolder() / kSRGBProfileName;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!srgb) return;
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    if (mlu) {
        cmsMLUsetASCII(mlu, "en", "US", "sRGB IEC61966-2.1");
        cmsWriteTag(srgb, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
    }
    cmsSetProfileVersion(srgb, 2.1);
    cmsUInt32Number bytes = 0;
    std::string data;
    if (cmsSaveProfileToMem(srgb, nullptr, &bytes) && bytes > 0) {
        data.resize(bytes);
        if (!cmsSaveProfileToMem(srgb, data.data(), &bytes)) data.clear();
    }
    cmsCloseProfile(srgb);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (data.empty() || !sys::AtomicWriteFile(target, data))
        sys::DebugOut("Colour profiles: could not write the standard sRGB profile to %s\n", target.c_str());
}

// Profile files of a folder with the given extension (case-insensitive), by name.
std::vector<fs::path> ProfilesIn(const fs::path& folder, const char* extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (Lower(it->path().extension().string()) == extension) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool ReadFileBytes(const fs::path& path, std::vector<std::uint8_t>& out, std::uintmax_t limit) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size > limit) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(size));
    if (size && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) return false;
    return true;
}

std::uint32_t BE32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A profile header the engine would accept: 'acsp' at byte 36 and a declared
// size that fits the file.
bool ValidHeader(const std::uint8_t* h, std::uintmax_t fileSize) {
    const std::uint32_t declared = BE32(h);
    return std::memcmp(h + 36, "acsp", 4) == 0 && declared >= 132 && declared <= fileSize;
}

std::mutex g_devicesLock;
std::shared_ptr<IDisplayDevices> g_devices;
ColorStringLoader g_stringLoader = nullptr;

}  // namespace

std::vector<fs::path> GetColorDirectories() {
    if (const char* over = std::getenv("TOLVEX_COLOR_DIRS"); over && *over) return SplitFolders(over);
    std::vector<fs::path> out;
    out.push_back(sys::GetKnownFolderPath(sys::KnownFolder::RoamingAppData) / "icc");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::vector<fs::path> system = SplitFolders(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    for (const fs::path& d : system) out.push_back(d / "color" / "icc");
    return out;
}

std::vector<fs::path> GetProgramColorFolders() {
    return {sys::GetKnownFolderPath(sys::KnownFolder::ProgramData) / "QEL Systems" / "color", UserProgramColorFolder()};
}

std::string GetColorProfilePath(std::string_view fileName) {
    if (fileName.empty()) return {};
    if (fileName == kSRGBProfileName) EnsureStandardSRGB();
    return FindProfile(fileName);
}

int GetColorProfileDescription(const std::string& path, std::string& description) {
    description.clear();
    if (path.empty()) return 0;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile) return 0;
    // The engine hands wide text out; 260 characters as the dialogs show them.
    wchar_t text[260] = {};
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text, sizeof(text));
    cmsCloseProfile(profile);
    for (size_t i = 0; i < 260 && text[i]; ++i) sys::AppendUtf8(description, static_cast<char32_t>(text[i]));
    return 1;
}

int AddProfileToList(const std::string& path, std::vector<std::string>& descriptions, ProfileMap& pathByDescription) {
    if (!IsFile(path)) return 0;
    std::string description;
    GetColorProfileDescription(path, description);
    pathByDescription.emplace(description, path);
    descriptions.push_back(description);
    return 1;
}

int EnumerateColorProfiles(std::vector<std::string>& descriptions, ProfileMap& pathByDescription, int printerOnly) {
    EnsureStandardSRGB();
    for (const fs::path& dir : GetColorDirectories()) {
        for (const char* ext : {".icc", ".icm"}) {
            for (const fs::path& p : ProfilesIn(dir, ext)) {
                const std::string path = p.string();
                if (!printerOnly || IsPrinterProfile(path) || path.find(kSRGBProfileName) != std::string::npos)
                    AddProfileToList(path, descriptions, pathByDescription);
            }
        }
    }
    for (const fs::path& dir : GetProgramColorFolders()) {
        for (const char* ext : {".icc", ".icm"}) {
            for (const fs::path& p : ProfilesIn(dir, ext)) {
                std::set<std::string> listed;
                for (const std::string& d : descriptions) {
                    auto it = pathByDescription.find(d);
                    if (it != pathByDescription.end()) listed.insert(Lower(fs::path(it->second).filename().string()));
                }
                if (listed.count(Lower(p.filename().string()))) continue;
                const std::string path = p.string();
                if ((!printerOnly || IsPrinterProfile(path)) && path.find(kSRGBProfileName) == std::string::npos)
                    AddProfileToList(path, descriptions, pathByDescription);
            }
        }
    }
    return descriptions.empty() ? 0 : 1;
}

void AddStandardProfiles(std::vector<std::string>& descriptions, ProfileMap& pathByDescription) {
    EnsureStandardSRGB();
    for (const char* name : {kColorMatchRGBProfileName, kDuvPhotoProfileName, kAdobeRGBProfileName, kSRGBProfileName}) {
        bool added = false;
        for (const fs::path& dir : GetColorDirectories())
            if (!added && AddProfileToList((dir / name).string(), descriptions, pathByDescription)) added = true;
        for (const fs::path& dir : GetProgramColorFolders())
            if (!added && AddProfileToList((dir / name).string(), descriptions, pathByDescription)) added = true;
    }
}

int ParseICCDescriptionTag(const std::uint8_t* data, std::size_t size, std::string& description) {
    description.clear();
    // The header (128 bytes) and the tag count must be there.
    if (!data || size < 132) return 0;
    size_t found = size;
    for (size_t p = 0; p + 261 <= size; ++p) {
        if (std::memcmp(data + p, "desc", 4) == 0) {
            found = p;
            break;
        }
    }
    if (found == size) return 0;
    const std::uint64_t offset = BE32(data + found + 4);
    if (offset + 12 > size) return 0;
    const std::uint32_t count = BE32(data + offset + 8);
    if (count == 0 || offset + 12 + count > size) return 0;
    const size_t chars = std::min<size_t>(count, 260);
    for (size_t i = 0; i < chars; ++i) {
        const std::uint8_t c = data[offset + 12 + i];
        if (c == 0) break;
        sys::AppendUtf8(description, c);  // outside ASCII: taken as Latin-1
    }
    return description.empty() ? 0 : 1;
}

int GetICCDescriptionTag(const std::string& path, std::string& description) {
    description.clear();
    std::vector<std::uint8_t> bytes;
    if (path.empty() || !ReadFileBytes(path, bytes, kMaxProfileBytes)) return 0;
    return ParseICCDescriptionTag(bytes.data(), bytes.size(), description);
}

bool ReadProfileHeader(const std::string& path, std::uint8_t header[128]) {
    if (path.empty()) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size < 132) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(header), 128)) return false;
    return ValidHeader(header, size);
}

int IsPrinterProfile(const std::string& path) {
    std::uint8_t h[128];
    return ReadProfileHeader(path, h) && std::memcmp(h + 12, "prtr", 4) == 0 ? 1 : 0;
}

int ProfilesHaveSameHeader(const std::string& a, const std::string& b) {
    std::uint8_t ha[128], hb[128];
    if (!ReadProfileHeader(a, ha) || !ReadProfileHeader(b, hb)) return 0;
    return std::memcmp(ha, hb, 128) == 0 ? 1 : 0;
}

void* OpenValidProfile(const std::string& path) {
    std::uint8_t h[128];
    if (!ReadProfileHeader(path, h)) return nullptr;
    return cmsOpenProfileFromFile(path.c_str(), "r");
}

void CloseColorProfile(void* profile) {
    if (profile) cmsCloseProfile(static_cast<cmsHPROFILE>(profile));
}

// ---- monitors -------------------------------------------------------------------------

void SetDisplayDevices(std::shared_ptr<IDisplayDevices> devices) {
    std::lock_guard guard(g_devicesLock);
    g_devices = std::move(devices);
}

std::shared_ptr<IDisplayDevices> GetDisplayDevices() {
    std::lock_guard guard(g_devicesLock);
    return g_devices;
}

std::string GetDeviceProfile(const std::string& deviceName) {
    auto devices = GetDisplayDevices();
    if (!devices || deviceName.empty()) return {};
    const std::vector<std::uint8_t> bytes = devices->GetMonitorProfile(deviceName);
    if (bytes.size() < 132 || !ValidHeader(bytes.data(), bytes.size())) return {};
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof(name), "%016llx.icc", static_cast<unsigned long long>(hash));
    const fs::path folder = sys::GetKnownFolderPath(sys::KnownFolder::Cache) / "QEL Systems" / "DisplayProfiles";
    const fs::path target = folder / name;
    if (IsFile(target)) return target.string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!sys::AtomicWriteFile(target, bytes.data(), bytes.size())) return {};
    return target.string();
}

std::string GetPrimaryMonitorProfile() {
    auto devices = GetDisplayDevices();
    if (!devices) return {};
    return GetDeviceProfile(devices->MonitorDeviceOfWindow(nullptr));
}

// ---- metadata -------------------------------------------------------------------------

void SetColorStringLoader(ColorStringLoader loader) { g_stringLoader = loader; }

std::string LoadColorString(unsigned int id) {
    std::string text;
    if (g_stringLoader && g_stringLoader(id, &text)) return text;
    if (id == kAdobeRGBMetadataStringId) return "Adobe RGB";
    return {};
}

std::string GetProfileNameFromMetadata(const DirEntryRefCountPtr& entry) {
    const std::string fallback = kSRGBProfileName;
    if (!entry) return fallback;
    std::string text;
    for (int field : {222, 269, 349}) {
        MetadataValue value;
        if (entry->GetMetadataValue(field, value, 0, 0) && value.ToDisplayString(&text) && !text.empty()) break;
        text.clear();
    }
    if (!text.empty() && text == LoadColorString(kAdobeRGBMetadataStringId)) return kAdobeRGBProfileName;
    return fallback;
}
