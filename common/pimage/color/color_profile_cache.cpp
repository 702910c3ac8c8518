#include "common/pimage/color/color_profile_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/pimage/color/color_profiles.h"
#include "core/util/build_features.h"
#include "core/xml/cobrax_xml_parser.h"
#include "platform/system/eventlog.h"
#include "platform/system/knownfolders.h"
#include "platform/system/text.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kNoProfileLimit = 10000;

std::mutex& NoProfileLock() {
    static std::mutex lock;
    return lock;
}
// Image paths for which no profile file could be produced.
std::vector<std::string>& NoProfileList() {
    static std::vector<std::string> list;
    return list;
}

DirEntryLookup g_dirEntryLookup = nullptr;

bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SetDirEntryLookup(DirEntryLookup lookup) { g_dirEntryLookup = lookup; }

std::uint32_t ProfileNameHash(const std::string& utf8, std::uint32_t seed) {
    std::uint32_t h = seed;
    for (char16_t c : sys::Utf8ToUtf16(utf8)) h = h * 131u + c;
    return h;
}

bool IsWorkingColorSpaceProfile(const std::string& name) {
    return name == kSRGBProfileName || name == kAdobeRGBProfileName || name == kDuvPhotoProfileName ||
           name == kColorMatchRGBProfileName;
}

bool ReadDevelopColorProfile(const std::u16string& settings, int& active, std::string& profileName) {
    active = 0;
    profileName.clear();
    if (settings.empty()) return false;
    COBRAXXMLParser parser;
    if (!parser.Parse(sys::Utf16ToUtf8(settings))) return false;
    std::string name;
    parser.GetStringParam("ColorProfile.ProfileName", name, 260);
    std::int32_t flag = 0;
    parser.GetIntParam("ColorProfile.Active", flag);
    if (flag != 0 && IsWorkingColorSpaceProfile(name)) {
        active = flag;
        profileName = name;
    }
    return true;
}

CColorProfileCache::CColorProfileCache(ColorOptionsHandle settings, CDataManager* dataManager)
    : m_dataManager(dataManager), m_settings(std::move(settings)) {
    GetICMCacheFolder();
}

CColorProfileCache::~CColorProfileCache() = default;

int CColorProfileCache::GetICMCacheFolder() {
    const fs::path folder = sys::GetKnownFolderPath(sys::KnownFolder::Cache) / "QEL Systems" / "ICMCache";
    std::error_code ec;
    fs::create_directories(folder, ec);
    m_folder = folder.string() + "/";
    return fs::is_directory(folder, ec) ? 1 : 0;
}

std::string CColorProfileCache::MakeProfileCacheFileName(const std::string& imagePath) {
    char hash[16];
    std::snprintf(hash, sizeof(hash), "%x", ProfileNameHash(FileNameOf(imagePath)));
    std::string name = m_folder + hash + "[";
    struct stat st{};
    const int fd = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && name.size() < 124) {
            std::tm local{};
            const std::time_t t = st.st_mtime;
            localtime_r(&t, &local);
            char part[128];
            std::snprintf(part, sizeof(part), "%u-%u%u%u%lld", static_cast<unsigned>(local.tm_mday),
                          static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                          static_cast<unsigned>(local.tm_sec), static_cast<long long>(st.st_size));
            std::string p(part);
            p.resize(std::min<size_t>(p.size(), std::min<size_t>(123 - name.size(), 99)));
            name += p;
        }
        ::close(fd);
    }
    name += "].icm";
    return name;
}

int CColorProfileCache::RemoveCachedProfile(const std::string& imagePath, int deleteFile) {
    bool found = false;
    {
        std::lock_guard guard(NoProfileLock());
        auto& list = NoProfileList();
        const size_t n = std::min(list.size(), kNoProfileLimit);
        for (size_t i = 0; i < n; ++i) {
            if (list[i] == imagePath) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                found = true;
                break;
            }
        }
    }
    if (deleteFile) return ::unlink(MakeProfileCacheFileName(imagePath).c_str()) == 0 ? 1 : 0;
    return found ? 1 : 0;
}

int CColorProfileCache::DeleteCachedProfileFile(const std::string& profilePath) {
    if (m_folder.empty()) GetICMCacheFolder();
    return ::unlink((m_folder + FileNameOf(profilePath)).c_str()) == 0 ? 1 : 0;
}

void CColorProfileCache::CleanICMCache() {
    if (m_folder.empty()) GetICMCacheFolder();
    // Directories and read-only files are left alone, and so are hidden names.
    auto counts = [](const fs::directory_entry& e) {
        std::error_code ec;
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || e.is_directory(ec)) return false;
        const fs::perms p = e.status(ec).permissions();
        return (p & fs::perms::owner_write) != fs::perms::none;
    };
    std::error_code ec;
    int count = 0;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end && count < 1000; it.increment(ec))
        if (counts(*it)) ++count;
    if (count < 1000) return;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec))
        if (counts(*it)) doomed.push_back(it->path());
    for (const fs::path& p : doomed) fs::remove(p, ec);
}

size_t CColorProfileCache::GetNoProfileCount() {
    std::lock_guard guard(NoProfileLock());
    return NoProfileList().size();
}

std::string CColorProfileCache::GetImageProfilePath(const std::shared_ptr<IProfileImage>& image) {
    std::string result;
    DirEntryRefCountPtr entry;
    const std::string path = image ? image->GetSourcePath() : std::string();
    if (!path.empty() && m_dataManager) {
        if (g_dirEntryLookup)
            entry = g_dirEntryLookup(m_dataManager, path);
        else
            sys::DebugOut("CColorProfileCache: no catalog lookup installed; %s is taken without its entry\n",
                          path.c_str());
    }
    result = GetEmbeddedProfilePath(image, entry);
    if (result.empty())
        result = m_settings.With([](IColorManagementOptions& o) { return o.GetInputProfile(); }, std::string());
    return result;
}

std::string CColorProfileCache::GetEmbeddedProfilePath(const std::shared_ptr<IProfileImage>& image,
                                                       const DirEntryRefCountPtr& entry) {
    if (!image) return {};
    const std::string path = image->GetSourcePath();
    if (path.empty()) return {};
    const std::string cacheName = MakeProfileCacheFileName(path);
    if (Exists(cacheName)) return cacheName;
    {
        std::lock_guard guard(NoProfileLock());
        auto& list = NoProfileList();
        const size_t n = std::min(list.size(), kNoProfileLimit);
        for (size_t i = 0; i < n; ++i)
            if (list[i] == path) return {};
    }
    std::string candidate;
    if (entry && entry->IsRAW()) {
        std::u16string settings = image->GetDevelopSettings();
        if (settings.empty()) entry->GetDevelopSettings(settings, 0);
        int active = 0;
        std::string name;
        ReadDevelopColorProfile(settings, active, name);
        candidate = GetColorProfilePath(active ? name : GetProfileNameFromMetadata(entry));
    } else {
        if (!image->IsPageInfoRead() || !image->HasColorProfile()) image->IsReadable();
        if (image->HasColorProfile()) {
            candidate = image->GetDevelopProfilePath();
            if (candidate.empty()) {
                candidate = cacheName;
                image->SaveColorProfileToFile(cacheName);
            }
        } else {
            std::string interop;
            int space = 0;
            if (image->ReadExifColorSpace(interop, space) && interop == "R03" && space == 0xFFFF)
                candidate = GetColorProfilePath(kAdobeRGBProfileName);
        }
    }
    if (Exists(candidate)) return candidate;
    std::lock_guard guard(NoProfileLock());
    auto& list = NoProfileList();
    if (list.size() > kNoProfileLimit) list.clear();
    list.push_back(path);
    return {};
}

void CColorProfileCache::ComputeSignature() {
    m_signature = 0;
    if (m_settings.IsEmpty() || !IsFeatureEnabled(9)) return;
    struct Read {
        int preview = 0, proof = 0, intent = 0, engine = 0;
        std::string input, proofProfile;
    } r;
    {
        ColorOptionsHandle::Lock o(m_settings);
        r.preview = o->IsPreviewManaged();
        r.input = o->GetInputProfile();
        r.proofProfile = o->GetProofProfile();
        r.intent = o->GetProofIntent();
        r.engine = o->GetEngine();
        r.proof = o->IsProofEnabled();
    }
    if (!r.preview || r.input.empty()) return;
    std::string monitor = GetPrimaryMonitorProfile();
    if (monitor.empty()) monitor = GetColorProfilePath(kSRGBProfileName);
    if (monitor.empty()) return;
    const std::uint32_t P = (r.proof && !IsBuildSwitchSet(5)) ? 32u : 16u;
    const std::uint32_t a = ProfileNameHash(r.input);
    const std::uint32_t b = ProfileNameHash(monitor);
    const std::uint32_t c = ProfileNameHash(r.proofProfile, b);
    const std::uint32_t E = static_cast<std::uint32_t>(r.engine);
    const std::uint32_t I = static_cast<std::uint32_t>(r.intent);
    m_signature = ((a & 0xFFFFu) << 16) + (b & 0xFFF8u) + (c & 0x0AA4u) + (((E + 1) * 256u) | P | (2 * I + 2));
}
