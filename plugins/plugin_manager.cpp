#include "plugins/plugin_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/system/knownfolders.h"
#include "platform/system/text.h"
#include "plugins/am_plug_in.h"
#include "plugins/cx_plug_in.h"
#include "plugins/dc_plug_in.h"
#include "plugins/host_info.h"
#include "plugins/plugin_certification.h"
#include "plugins/plugin_quarantine.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_text.h"
#include "plugins/plugin_version.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;  // 1601 -> 1970 in 100 ns

bool FileTimeAndSize(const std::string& path, sys::FILETIME* time, std::uint64_t* size) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *time = sys::FILETIME{};
        *size = 0;
        return false;
    }
    const std::uint64_t ticks = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 10000000ULL +
                                static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100 + kEpochDifference;
    time->dwLowDateTime = static_cast<sys::DWORD>(ticks & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<sys::DWORD>(ticks >> 32);
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::string ProgramFolder() { return sys::GetKnownFolderPath(sys::KnownFolder::Program).string(); }

// The "PlugIns" folders beside the program. File names on Linux keep their
// case, so a folder whose name differs only in case ("plugins", as installed)
// counts as well.
std::vector<std::string> ProgramPlugInFolders() {
    std::vector<std::string> folders;
    const std::string program = ProgramFolder();
    std::error_code ec;
    for (fs::directory_iterator it(program, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dirError;
        if (sys::EqualsNoCase(it->path().filename().string(), "PlugIns") && it->is_directory(dirError))
            folders.push_back(it->path().string());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool ListHolds(const char16_t* list, std::u16string_view extension) {
    for (const auto& e : plugtext::SplitList(list))
        if (sys::EqualsNoCase(std::u16string_view(e), extension)) return true;
    return false;
}

bool Usable(const ID_PlugIn* p) { return p->IsEnabled() && p->GetInfo() && p->GetFormatCount() > 0; }

}  // namespace

CPlugInManager& PlugInManager() {
    static CPlugInManager instance;
    return instance;
}

bool IsRawDecoderFile(const PlugIn* plugIn) {
    return plugIn && sys::EqualsNoCase(plugIn->FileName(), apl::kRawDecoderFile);
}

bool IsDngEncoderFile(const PlugIn* plugIn) {
    return plugIn && sys::EqualsNoCase(plugIn->FileName(), apl::kDngEncoderFile);
}

int ComparePlugInFileVersions(const std::string& first, const std::string& second) {
    FixedFileVersion a, b;
    const bool hasA = GetFixedFileVersion(first, &a);
    const bool hasB = GetFixedFileVersion(second, &b);
    if (hasA != hasB) return hasA ? 1 : -1;
    if (!hasA) return 0;
    const int diffs[] = {a.major - b.major, a.minor - b.minor, a.build - b.build, a.revision - b.revision};
    for (int d : diffs)
        if (d != 0) return d;
    return 0;
}

CPlugInManager::CPlugInManager() {
    // The quarantine must outlive the manager, whose shutdown clears it.
    PlugInQuarantineList();
}

CPlugInManager::~CPlugInManager() { ShutdownPlugInManager(); }

void CPlugInManager::InitPlugInManager(const PlugInManagerParams& params, std::int32_t acceptFailing,
                                       std::int32_t layeredFormatSwitch) {
    allowUncertified = acceptFailing ? 1 : 0;
    layeredFormatEnabled = layeredFormatSwitch ? 1 : 0;
    readOnlyInfoCache = params.readOnlyInfoCache ? 1 : 0;
    FillHostInfo(&hostInfo, params.hostFlags, params.companyName, params.productName);
    if (!certificateReader) certificateReader = MakeCertificateReader(PlugInPublicKeyRecord());
    PlugInRegKey settings(kPlugInSettingsKey, true);
    for (std::int32_t kind : kKindOrder) PlugInRegKey(KindCacheKey(kind), true);
    // The one-byte settings: a value stored in any longer form counts as absent.
    std::vector<std::uint8_t> bytes;
    handleExceptions = (settings.Query("HandleExceptions", &bytes) && bytes.size() == 1) ? bytes[0] : 1;
    ignoreFileExtension = (settings.Query("IgnoreFileExtension", &bytes) && bytes.size() == 1) ? bytes[0] : 0;
    SetHostProofText(params.companyName);
    quiet = params.quiet;
    // Displayed folder: the program's, or the stored "PIFolderV2".
    displayedFolder = ProgramFolder();
    std::string stored;
    if (settings.IsOpen() && sys::RegGetString(settings.Handle(), "PIFolderV2", &stored) == sys::ERROR_SUCCESS &&
        sys::Utf16Length(stored) + 1 <= 260)
        displayedFolder = stored;
    if (displayedFolder.empty() || displayedFolder.back() != '/') displayedFolder += '/';
    for (const std::string& folder : ProgramPlugInFolders()) AddPlugInFolder(folder);
    PlugInQuarantineList().Start();
    m_setsOnce = new std::once_flag;
}

void CPlugInManager::ShutdownPlugInManager() {
    std::array<std::vector<PlugIn*>, 7> tables;
    for (std::size_t k = 0; k < m_tables.size(); ++k) {
        std::lock_guard<std::mutex> lk(m_tables[k].lock);
        tables[k].swap(m_tables[k].items);
    }
    {
        std::lock_guard<std::mutex> lk(m_allLock);
        m_all.clear();
    }
    // The manager frees the filter objects too, after every other kind.
    for (auto& table : tables)
        for (PlugIn* p : table) delete p;
    m_folders.clear();
    DeleteCertificateReader(certificateReader);
    certificateReader = nullptr;
    delete exceptionList;
    exceptionList = nullptr;
    PlugInQuarantineList().Shutdown();
    delete m_setsOnce;
    m_setsOnce = nullptr;
    m_decoderExtA.clear();
    m_decoderExt.clear();
    m_rawExt.clear();
    m_rawExtA.clear();
}

void CPlugInManager::SetFileFilter(std::function<bool(const std::string&)> filter) { m_fileFilter = std::move(filter); }

bool CPlugInManager::AddPlugInFolder(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) return false;
    const std::string text = full.lexically_normal().string();
    if (sys::Utf16Length(text) >= 260 || !fs::is_directory(full, ec)) return false;
    m_folders.insert(text);
    return true;
}

std::map<std::string, std::string> CPlugInManager::CollectPlugInFiles(const std::string& pattern) {
    std::map<std::string, std::string> files;
    const bool allPlugIns = sys::EqualsNoCase(pattern, "*.APL");
    for (const std::string& folder : m_folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const bool match = allPlugIns ? sys::EqualsNoCase(plugtext::ExtensionOf(name), "apl")
                                          : sys::EqualsNoCase(name, pattern);
            if (!match || it->is_directory(ec)) continue;
            const std::string key = sys::LowerCase(name);
            const std::string path = folder + "/" + name;
            auto found = files.find(key);
            if (found == files.end())
                files.emplace(key, path);
            else if (ComparePlugInFileVersions(path, found->second) > 0)
                found->second = path;
        }
    }
    return files;
}

int CPlugInManager::ScanPlugInFolders(std::int32_t kindMask) {
    std::size_t before;
    {
        std::lock_guard<std::mutex> lk(m_allLock);
        before = m_all.size();
    }
    for (const auto& [name, path] : CollectPlugInFiles("*.APL")) AddPlugInFile(kindMask, path);
    NumberPlugIns();
    std::lock_guard<std::mutex> lk(m_allLock);
    return static_cast<int>(m_all.size() - before);
}

int CPlugInManager::KindIndex(std::int32_t kind) {
    for (std::size_t i = 0; i < kKindOrder.size(); ++i)
        if (kKindOrder[i] == kind) return static_cast<int>(i);
    return -1;
}

std::string CPlugInManager::KindCacheKey(std::int32_t kind) {
    static const char* const kCodes[] = {"AMP", "CXP", "DCP", "IDP", "IEP", "PXP", "IFP"};
    const int i = KindIndex(kind);
    return i < 0 ? std::string() : std::string(kPlugInSettingsKey) + "\\InfoCache\\" + kCodes[i];
}

void CPlugInManager::Insert(std::int32_t kind, PlugIn* p) {
    KindTable& table = m_tables[static_cast<std::size_t>(KindIndex(kind))];
    std::lock_guard<std::mutex> lk(table.lock);
    // After every object that compares equal to it.
    auto pos = std::find_if(table.items.begin(), table.items.end(),
                            [p](const PlugIn* other) { return p->IsBefore(*other); });
    table.items.insert(pos, p);
}

bool CPlugInManager::KindHasFile(std::int32_t kind, const std::string& fileName) {
    KindTable& table = m_tables[static_cast<std::size_t>(KindIndex(kind))];
    std::lock_guard<std::mutex> lk(table.lock);
    return std::any_of(table.items.begin(), table.items.end(),
                       [&](const PlugIn* p) { return sys::EqualsNoCase(p->FileName(), fileName); });
}

template <class T>
std::vector<T*> CPlugInManager::Snapshot(std::int32_t kind) {
    KindTable& table = m_tables[static_cast<std::size_t>(KindIndex(kind))];
    std::lock_guard<std::mutex> lk(table.lock);
    std::vector<T*> out;
    out.reserve(table.items.size());
    for (PlugIn* p : table.items) out.push_back(static_cast<T*>(p));
    return out;
}

bool CPlugInManager::AddPlugInFile(std::int32_t kindMask, const std::string& given) {
    const std::string givenName = plugtext::FileNameOf(given);
    if (sys::EqualsNoCase(givenName, "AM_CAB.APL")) {
        FixedFileVersion v;
        if (GetFixedFileVersion(given, &v) && v.major == 1 && v.minor == 1 && v.build == 0) return false;
    }
    if (m_fileFilter && !m_fileFilter(givenName)) return false;

    std::string path;
    struct stat st;
    if (given.find('/') != std::string::npos && ::stat(given.c_str(), &st) == 0) {
        path = given;
    } else {
        auto files = CollectPlugInFiles(givenName);
        auto it = files.find(sys::LowerCase(givenName));
        if (it != files.end()) path = it->second;
    }
    if (path.empty()) return false;

    std::string publisher = PlugInString(6741).substr(0, 199);
    sys::FILETIME time;
    std::uint64_t size;
    FileTimeAndSize(path, &time, &size);
    std::uint32_t certificationFlags = kCertNotChecked;

    PlugInRegKey general(std::string(kPlugInSettingsKey) + "\\InfoCache\\General", true);
    std::vector<std::uint8_t> bytes;
    if (general.Query(path, &bytes) && bytes.size() == sizeof(GeneralInfoRecord)) {
        GeneralInfoRecord record;
        std::memcpy(&record, bytes.data(), sizeof record);
        if (record.lastWrite.dwLowDateTime == time.dwLowDateTime &&
            record.lastWrite.dwHighDateTime == time.dwHighDateTime && record.fileSize == size) {
            certificationFlags = record.certificationFlags;
            record.publisher[sizeof record.publisher - 1] = '\0';
            publisher = record.publisher;
        }
    }

    const bool environmentChanged = HasPlugInEnvironmentChanged(path);
    bool writeRecord = false;
    std::vector<std::pair<std::int32_t, PlugIn*>> created;
    const std::string fileName = plugtext::FileNameOf(path);
    for (std::int32_t kind : kKindOrder) {
        if (!(kindMask & kind) || KindHasFile(kind, fileName)) continue;
        PlugIn* p = CreatePlugIn(kind);
        if (!p) continue;
        p->m_path = path;
        p->m_fileSize = static_cast<std::uint32_t>(size);
        p->m_fileTime = time;
        created.emplace_back(kind, p);
        if (kind == kKindCommands && sys::LowerCase(path).find("cx_sparvo.apl") != std::string::npos)
            p->SetEnabled(false);
        if (kind == kKindCameras && !environmentChanged) {
            PlugInRegKey cache(KindCacheKey(kind), true);
            if (p->LoadInfoFromCache(cache.Handle())) continue;
        }
        if (scanProgress && !quiet) scanProgress(p);
        const std::int32_t status = p->Load();
        if (!readOnlyInfoCache && (status == kLoadStatusOk || status == kLoadStatusMissingEntries)) {
            if (kind == kKindCameras) {
                PlugInRegKey cache(KindCacheKey(kind), true);
                p->SaveInfoToCache(cache.Handle());
            }
            writeRecord = true;
        }
    }

    // The objects that take part in the certificate check: those made here
    // that hold their description.
    CertificateCheckContext context;
    context.path = path;
    for (const auto& [kind, p] : created)
        if (p->m_flags.load() & kPlugInDescribed) context.Set(kind, p);

    bool refused = false;
    if (!exceptionList) {
        exceptionList = new CExceptionList(PlugInPublicKeyRecord());
        exceptionList->Load();
    }
    if (exceptionList->Contains(path)) {
        certificationFlags = kCertStatusUncertified;
        SetCertificationStatus(context, certificationFlags, &publisher);
    } else if (certificationFlags & (kCertValid | kCertValidOld)) {
        SetCertificationStatus(context, certificationFlags, &publisher);
    } else if (certificationFlags & kCertNotChecked) {
        refused = CheckPlugInCertificate(context, &certificationFlags);
        if (!refused) SetCertificationStatus(context, certificationFlags, &publisher);
        writeRecord = !readOnlyInfoCache;
    } else {
        refused = (certificationFlags & kCertInvalid) != 0;
    }
    if (allowUncertified) refused = false;

    PlugInVersionRecord version;
    if (writeRecord && ReadPlugInVersion(path, &version)) {
        std::string name = fileName;
        if (const auto dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
        PlugInRegKey versionKey(std::string(kPlugInSettingsKey) + "\\" + name, true);
        versionKey.SetString("version", sys::Format("%d.%d.%d.%.4d", version.major, version.minor, version.build,
                                                    version.revision));
        GeneralInfoRecord record{};
        record.lastWrite = time;
        record.fileSize = size;
        record.kindMask = kindMask;
        record.certificationFlags = certificationFlags;
        plugtext::CopyFixed(record.publisher, sizeof record.publisher, std::string_view(version.companyName));
        general.SetBinary(path, &record, sizeof record);
        const std::string company = version.companyName;
        SetCertificationStatus(context, certificationFlags, &company);
    }

    bool registered = false;
    for (const auto& [kind, p] : created) {
        if ((p->m_flags.load() & kPlugInDescribed) && !refused) {
            {
                std::lock_guard<std::mutex> lk(m_allLock);
                m_all.push_back(p);
            }
            Insert(kind, p);
            p->Unload();
            registered = true;
        } else {
            delete p;
        }
    }
    return registered;
}

std::vector<ID_PlugIn*> CPlugInManager::GetDecoders() { return Snapshot<ID_PlugIn>(kKindDecoders); }
std::vector<IE_PlugIn*> CPlugInManager::GetEncoders() { return Snapshot<IE_PlugIn>(kKindEncoders); }
std::vector<AM_PlugIn*> CPlugInManager::GetArchivers() { return Snapshot<AM_PlugIn>(kKindArchives); }
std::vector<CX_PlugIn*> CPlugInManager::GetCommandPlugIns() { return Snapshot<CX_PlugIn>(kKindCommands); }
std::vector<PX_PlugIn*> CPlugInManager::GetPanePlugIns() { return Snapshot<PX_PlugIn>(kKindPanes); }
std::vector<DC_PlugIn*> CPlugInManager::GetCameraPlugIns() { return Snapshot<DC_PlugIn>(kKindCameras); }
std::vector<IF_PlugIn*> CPlugInManager::GetFilterPlugIns() { return Snapshot<IF_PlugIn>(kKindFilters); }
std::vector<PlugIn*> CPlugInManager::GetPlugIns(std::int32_t kind) {
    return KindIndex(kind) < 0 ? std::vector<PlugIn*>() : Snapshot<PlugIn>(kind);
}

std::vector<PlugIn*> CPlugInManager::GetAllPlugIns() {
    std::lock_guard<std::mutex> lk(m_allLock);
    return m_all;
}

std::vector<IE_PlugIn*> CPlugInManager::GetEncoderList(bool all) {
    std::vector<IE_PlugIn*> out = GetEncoders();
    if (!all)
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](IE_PlugIn* e) { return IsRawDecoderFile(e) || IsDngEncoderFile(e); }),
                  out.end());
    return out;
}

void CPlugInManager::SortPlugIns(std::int32_t kind) {
    const int i = KindIndex(kind);
    if (i < 0) return;
    KindTable& table = m_tables[static_cast<std::size_t>(i)];
    std::lock_guard<std::mutex> lk(table.lock);
    if (table.items.size() > 1)
        std::stable_sort(table.items.begin(), table.items.end(),
                         [](const PlugIn* a, const PlugIn* b) { return a->IsBefore(*b); });
}

void CPlugInManager::NumberPlugIns() {
    for (std::int32_t kind : kKindOrder) {
        SortPlugIns(kind);
        const bool ordered = kind == kKindArchives || kind == kKindDecoders || kind == kKindEncoders;
        const std::vector<PlugIn*> snapshot = GetPlugIns(kind);
        for (std::size_t n = 0; n < snapshot.size(); ++n)
            snapshot[n]->m_priority = ordered ? static_cast<std::uint16_t>(n) : std::uint16_t{0x8000};
    }
}

std::int32_t CPlugInManager::LoadPlugInFile(const std::string& fileName) {
    std::int32_t result = -1;
    for (PlugIn* p : GetAllPlugIns()) {
        if (!sys::EqualsNoCase(p->FileName(), fileName)) continue;
        result = 0;
        if (p->Load() != kLoadStatusOk) return -1;
    }
    return result;
}

bool CPlugInManager::HasPlugInEnvironmentChanged(const std::string& path) {
    const std::string name = plugtext::FileNameOf(path);
    PlugInRegKey settings(kPlugInSettingsKey, true);
    const auto readMachine = [](const char* key, std::vector<std::uint8_t>* bytes) {
        sys::HKEY k = nullptr;
        if (sys::RegOpenKeyEx(sys::HKEY_LOCAL_MACHINE, key, 0, sys::KEY_READ, &k) != sys::ERROR_SUCCESS) return false;
        sys::DWORD size = 0, type = 0;
        bool ok = sys::RegQueryValueEx(k, "Version", nullptr, &type, nullptr, &size) == sys::ERROR_SUCCESS;
        if (ok) {
            bytes->resize(size);
            ok = sys::RegQueryValueEx(k, "Version", nullptr, &type, bytes->data(), &size) == sys::ERROR_SUCCESS;
        }
        sys::RegCloseKey(k);
        return ok;
    };
    bool changed = false;
    const auto record = [&](const char* value, std::uint32_t fallback, std::uint32_t state) {
        if (settings.GetDWORD(value, fallback) != state) {
            settings.SetDWORD(value, state);
            changed = true;
        }
    };
    if (sys::EqualsNoCase(name, "ID_MEDIA.APL")) {
        std::vector<std::uint8_t> bytes;
        const std::uint32_t qt =
            readMachine("SOFTWARE\\Apple Computer, Inc.\\QuickTime", &bytes) && bytes.size() >= 4 && bytes[3] >= 6;
        std::uint32_t dx = 0;
        if (readMachine("SOFTWARE\\Microsoft\\DirectX", &bytes) && bytes.size() >= 10) {
            const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
            int major = 0, minor = 0;
            if (std::sscanf(text.c_str(), "%d.%d", &major, &minor) == 2 && major >= 4 && minor >= 9) dx = 1;
        }
        record("LAST-QT-STATE", 0xFFFFFFFFu, qt);
        record("LAST-DX-STATE", 0xFFFFFFFFu, dx);
    } else if (sys::EqualsNoCase(name, "ID_PS.APL")) {
        std::uint32_t gs = 0;
        sys::HKEY k = nullptr;
        if (sys::RegOpenKeyEx(sys::HKEY_LOCAL_MACHINE, "SOFTWARE\\AFPL Ghostscript", 0, sys::KEY_READ, &k) ==
            sys::ERROR_SUCCESS) {
            for (sys::DWORD i = 0;; ++i) {
                char sub[256];
                sys::DWORD len = sizeof sub;
                if (sys::RegEnumKeyEx(k, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != sys::ERROR_SUCCESS) break;
                const double v = std::atof(sub);
                if (v >= 7.0 && v < 8.99) {
                    sys::HKEY version = nullptr;
                    if (sys::RegOpenKeyEx(k, sub, 0, sys::KEY_READ, &version) == sys::ERROR_SUCCESS) {
                        gs = 1;
                        sys::RegCloseKey(version);
                    }
                    break;
                }
            }
            sys::RegCloseKey(k);
        }
        record("LAST-GS-STATE", 0, gs);
    }
    return changed;
}

void CPlugInManager::DisableSupersededPlugIns(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const std::vector<PlugIn*> all = GetAllPlugIns();
    for (const auto& pair : pairs) {
        const std::string& superseded = pair.first;
        const std::string& superseding = pair.second;
        if (superseded.empty()) break;
        const bool present = std::any_of(all.begin(), all.end(), [&](const PlugIn* p) {
            return sys::EqualsNoCase(p->FileName(), superseding);
        });
        if (!present) continue;
        for (PlugIn* p : all)
            if (sys::EqualsNoCase(p->FileName(), superseded)) p->SetEnabled(false);
    }
    StoreInfoCache(kKindAll);
}

void CPlugInManager::StoreInfoCache(std::int32_t kinds) {
    // Panes keep no information of their own; of the others only cameras
    // store anything (the general records hold the rest).
    for (std::int32_t kind : kKindOrder) {
        if (kind == kKindPanes || !(kinds & kind)) continue;
        PlugInRegKey cache(KindCacheKey(kind), true);
        for (PlugIn* p : GetPlugIns(kind)) {
            p->SaveInfoToCache(cache.Handle());
            if (progressCallback) progressCallback(kind, p, 2);
        }
    }
}

// ---- format lookups -----------------------------------------------------------

ID_PlugIn* CPlugInManager::FindDecoder(std::uint32_t formatId, int* index) {
    for (ID_PlugIn* d : GetDecoders()) {
        if (!Usable(d)) continue;
        for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i) {
            if (f->m_format.m_formatId == formatId) {
                if (index) *index = i;
                return d;
            }
        }
    }
    if (index) *index = -1;
    return nullptr;
}

ID_PlugIn* CPlugInManager::FindDecoderForExtension(const std::string& extension, int* index) {
    const std::u16string ext = plugtext::ToWide(std::string_view(extension));
    for (ID_PlugIn* d : GetDecoders()) {
        if (!Usable(d)) continue;
        for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i) {
            if (ListHolds(f->m_format.m_extensions, ext)) {
                if (index) *index = i;
                return d;
            }
        }
    }
    if (index) *index = -1;
    return nullptr;
}

std::uint32_t CPlugInManager::GetFormatIdFromExtension(const std::string& extension) {
    int index = -1;
    ID_PlugIn* d = FindDecoderForExtension(extension, &index);
    const apl::IDP_FormatInfoS* f = d ? d->GetFormat(index) : nullptr;
    return f ? f->m_format.m_formatId : 1u;
}

std::uint32_t CPlugInManager::GetFormatIdFromPath(const std::string& path) {
    const std::string ext = plugtext::ExtensionOf(path);
    return ext.empty() ? 1u : GetFormatIdFromExtension(ext);
}

bool CPlugInManager::GetDecoderFormatName(std::u16string* out, std::uint32_t formatId, bool description) {
    int index = -1;
    ID_PlugIn* d = FindDecoder(formatId, &index);
    const apl::IDP_FormatInfoS* record = d ? d->GetFormat(index) : nullptr;
    if (!record) return false;
    const apl::FormatInfo& f = record->m_format;
    if (out) *out = description ? plugtext::FromFixed(f.m_description, 40) : plugtext::FromFixed(f.m_shortName, 8);
    return true;
}

std::int32_t CPlugInManager::GetDecoderFormatColor(std::uint32_t formatId) {
    int index = -1;
    ID_PlugIn* d = FindDecoder(formatId, &index);
    const apl::IDP_FormatInfoS* f = d ? d->GetFormat(index) : nullptr;
    return f ? f->m_format.m_color : -1;
}

bool CPlugInManager::GetDecoderExtension(std::uint32_t formatId, std::string* out) {
    if (!out) return false;
    for (ID_PlugIn* d : GetDecoders()) {
        for (int i = 0; const apl::IDP_FormatInfoS* record = d->GetFormat(i); ++i) {
            const apl::FormatInfo& f = record->m_format;
            if (f.m_formatId != formatId) continue;
            *out = sys::LowerCase(plugtext::ToNarrow(plugtext::FromFixed(f.m_code2, 8)));
            return true;
        }
    }
    return false;
}

bool CPlugInManager::GetRawDecoderFolder(std::string* out) {
    for (ID_PlugIn* d : GetDecoders()) {
        if (!IsRawDecoderFile(d)) continue;
        if (out) {
            const auto slash = d->m_path.find_last_of('/');
            *out = slash == std::string::npos ? std::string() : d->m_path.substr(0, slash);
        }
        return true;
    }
    return false;
}

bool CPlugInManager::IsDecodableFile(const std::string& path) {
    const std::string ext = plugtext::ExtensionOf(path);
    return !ext.empty() && DecoderListsExtension(plugtext::ToWide(std::string_view(ext)));
}

bool CPlugInManager::DecoderListsExtension(const std::u16string& extension) {
    for (ID_PlugIn* d : GetDecoders()) {
        if (!Usable(d)) continue;
        for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i)
            if (ListHolds(f->m_format.m_extensions, extension)) return true;
    }
    return false;
}

std::u16string CPlugInManager::BuildOpenFilter(const std::u16string& allFormatsText, bool perFormat) {
    std::vector<const apl::FormatInfo*> formats;
    for (ID_PlugIn* d : GetDecoders())
        if (Usable(d))
            for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i) formats.push_back(&f->m_format);
    std::stable_sort(formats.begin(), formats.end(), [](const apl::FormatInfo* a, const apl::FormatInfo* b) {
        return sys::CompareNoCase(plugtext::FromFixed(a->m_shortName, 8), plugtext::FromFixed(b->m_shortName, 8)) < 0;
    });
    const auto patterns = [](const apl::FormatInfo* f) {
        std::u16string text;
        for (const auto& e : plugtext::SplitList(f->m_extensions)) text += u"*." + e + u";";
        return text;
    };
    // Replaces the last ';' by `last`, or appends it when there is none.
    const auto close = [](std::u16string text, char16_t last) {
        if (!text.empty() && text.back() == u';')
            text.back() = last;
        else
            text.push_back(last);
        return text;
    };
    std::u16string out;
    if (!perFormat) {
        out = allFormatsText;
        out.push_back(u'\0');
        std::u16string all;
        for (const apl::FormatInfo* f : formats) all += patterns(f);
        out += close(all, u'\0');
        return out;
    }
    for (const apl::FormatInfo* f : formats) {
        const std::u16string list = patterns(f);
        out += sys::UpperCase(plugtext::FromFixed(f->m_shortName, 8)) + u" " + plugtext::FromFixed(f->m_description, 40) +
               u" (";
        out += close(list, u')');
        out.push_back(u'\0');
        out += close(list, u'\0');
    }
    return out;
}

void CPlugInManager::BuildExtensionSets() {
    if (!m_setsOnce) m_setsOnce = new std::once_flag;
    std::call_once(*m_setsOnce, [this] {
        bool rawDone = false;
        for (ID_PlugIn* d : GetDecoders()) {
            const bool raw = !rawDone && IsRawDecoderFile(d);
            if (raw) rawDone = true;
            if (!Usable(d)) continue;
            for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i) {
                for (const auto& e : plugtext::SplitList(f->m_format.m_extensions)) {
                    const std::string narrow = sys::LowerCase(plugtext::ToNarrow(std::u16string_view(e)));
                    m_decoderExtA.insert(narrow);
                    m_decoderExt.insert(plugtext::ToWide(std::string_view(narrow)));
                    if (raw) {
                        m_rawExt.insert(sys::LowerCase(std::u16string_view(e)));
                        m_rawExtA.insert(narrow);
                    }
                }
            }
        }
    });
}

std::unordered_set<std::string> CPlugInManager::GetDecoderExtensionSetA() {
    BuildExtensionSets();
    return m_decoderExtA;
}
std::unordered_set<std::u16string> CPlugInManager::GetDecoderExtensionSet() {
    BuildExtensionSets();
    return m_decoderExt;
}
std::unordered_set<std::u16string> CPlugInManager::GetRawExtensionSet() {
    BuildExtensionSets();
    return m_rawExt;
}
std::unordered_set<std::string> CPlugInManager::GetRawExtensionSetA() {
    BuildExtensionSets();
    return m_rawExtA;
}

// ---- decoder choice -----------------------------------------------------------------

ID_PlugIn* CPlugInManager::FindDecoderForFile(const apl::ImageSourceDesc* source, ID_PlugIn* candidate,
                                              apl::ImageHandle* handleOut, bool named) {
    const std::string name = source && source->name ? plugtext::ToNarrow(source->name) : std::string();
    const std::string ext = plugtext::ExtensionOf(name);
    const std::u16string wideExt = plugtext::ToWide(std::string_view(ext));
    std::vector<ID_PlugIn*> offered;

    const auto offer = [&](ID_PlugIn* d) -> bool {
        apl::ImageHandle handle = nullptr;
        if (d->OpenImage(source, &handle) != 0) return false;
        if (handleOut)
            *handleOut = handle;
        else
            d->CloseImage(handle);
        return true;
    };
    const auto hasFormat = [](ID_PlugIn* d, auto&& pred) {
        for (int i = 0; const apl::IDP_FormatInfoS* f = d->GetFormat(i); ++i)
            if (pred(f->m_format)) return true;
        return false;
    };

    // Phase 1: the first choice.
    ID_PlugIn* first = candidate;
    if (sys::LowerCase(ext).find("tif") != std::string::npos) {
        first = nullptr;
        for (ID_PlugIn* d : GetDecoders()) {
            if (Usable(d) && hasFormat(d, [](const apl::FormatInfo& f) { return f.m_formatId == apl::FourCC("CR2"); })) {
                first = d;
                break;
            }
        }
    }
    if (first) {
        offered.push_back(first);
        if (offer(first)) return first;
    }
    const auto wasOffered = [&](ID_PlugIn* d) { return std::find(offered.begin(), offered.end(), d) != offered.end(); };

    // Phase 2: every decoder that lists the extension.
    if (!ext.empty()) {
        std::vector<ID_PlugIn*> phase;
        for (ID_PlugIn* d : GetDecoders())
            if (Usable(d) && hasFormat(d, [&](const apl::FormatInfo& f) { return ListHolds(f.m_extensions, wideExt); }))
                phase.push_back(d);
        for (ID_PlugIn* d : phase) {
            offered.push_back(d);
            if (offer(d)) return d;
        }
    }

    // Phase 3.
    std::vector<ID_PlugIn*> phase;
    if (!named) {
        for (ID_PlugIn* d : GetDecoders())
            if (d->IsEnabled() && !wasOffered(d)) phase.push_back(d);
    } else {
        if (!ignoreFileExtension) return nullptr;
        std::error_code ec;
        const fs::file_status st = fs::status(name, ec);
        if (ec || !fs::exists(st) || fs::is_directory(st)) return nullptr;
        for (ID_PlugIn* d : GetDecoders())
            if (d->IsEnabled() && !wasOffered(d) && sys::EqualsNoCase(d->FileName(), apl::kStandardDecoderFile))
                phase.push_back(d);
    }
    for (ID_PlugIn* d : phase) {
        // An object that lacks required entry points refuses by itself (-14).
        if (offer(d)) return d;
    }
    return nullptr;
}
