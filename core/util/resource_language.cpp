#include "core/util/resource_language.h"

#include "core/registry/registry_key.h"
#include "platform/system/dynlib.h"

std::string GetModulePath() {
    static const std::string path = sys::GetModuleFileName(nullptr).string();
    return path;
}

namespace {

// "%hu": optional blanks, digits, at most 65535.
bool ParseLanguageId(const std::string& text, std::uint16_t* out) {
    std::size_t i = text.find_first_not_of(" \t\n");
    if (i == std::string::npos) return false;
    if (text[i] == '+') ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    unsigned long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + static_cast<unsigned long>(text[i] - '0');
        if (v > 0xFFFF) return false;
    }
    *out = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

bool LoadResourceLanguageLibrary(const std::string& modulePath, const std::filesystem::path& resourceFolder,
                                 const std::function<void(std::uint16_t)>& onLoaded,
                                 const std::function<void(const std::string&)>& onFailure, std::uint16_t* language) {
    if (language) *language = 0;
    std::string text = "1033";
    {
        CRegistryKey key;
        key.OpenReadKey(sys::HKEY_LOCAL_MACHINE, "SOFTWARE\\QEL Systems\\ResourceLangID");
        std::string stored;
        if (key.ReadKey() && sys::RegGetString(key.ReadKey(), modulePath.c_str(), &stored) == sys::ERROR_SUCCESS)
            text = stored;
    }
    std::uint16_t id = 0;
    if (!ParseLanguageId(text, &id)) return false;
    if (language) *language = id;
    const std::filesystem::path library = resourceFolder / "strings" / (std::to_string(id) + ".tsv");
    std::error_code ec;
    if (!modulePath.empty() && std::filesystem::is_regular_file(library, ec)) {
        if (onLoaded) onLoaded(id);
        return true;
    }
    if (onFailure) onFailure(library.string());
    return false;
}

CFileToTempFileManager::CFileToTempFileManager(std::filesystem::path folder) : m_folder(std::move(folder)) {
    m_caches.reserve(8);
    m_caches.max_load_factor(1.0f);
}

std::shared_ptr<CFileToTempFileCache> CFileToTempFileManager::GetOrCreateCache(const std::string& name) {
    const std::string full = (m_folder / name).string();
    std::lock_guard<std::mutex> guard(m_lock);
    auto& slot = m_caches[full];
    if (!slot) slot = std::make_shared<CFileToTempFileCache>(full);
    return slot;
}

std::shared_ptr<CFileToTempFileCache> CFileToTempFileManager::FindCache(const std::string& name) const {
    const std::string full = (m_folder / name).string();
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_caches.find(full);
    return it == m_caches.end() ? nullptr : it->second;
}
