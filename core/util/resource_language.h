// The user-interface resource library of the chosen language, and the
// process-wide file-to-temporary-file caches.
//
// The language: HKEY_LOCAL_MACHINE\SOFTWARE\QEL Systems\ResourceLangID, a
// string value named by the program's full path holding a decimal language
// id; "1033" when missing. The library of a language is its string table
// "<resources>/strings/<id>.tsv"; it counts as loaded when that table exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// The running program's full path (worked out once).
std::string GetModulePath();

// 0 in `language` first. False without calling either call-back when the
// stored text is no 16-bit number; otherwise `onLoaded(language)` and true
// when the library exists, or `onFailure(library path)` and false.
bool LoadResourceLanguageLibrary(const std::string& modulePath, const std::filesystem::path& resourceFolder,
                                 const std::function<void(std::uint16_t)>& onLoaded,
                                 const std::function<void(const std::string&)>& onFailure, std::uint16_t* language);

// One file's temporary copies; what it keeps is its users' business.
class CFileToTempFileCache {
public:
    explicit CFileToTempFileCache(std::filesystem::path path) : m_path(std::move(path)) {}
    const std::filesystem::path& GetPath() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// One shared cache per full path under the manager's folder.
class CFileToTempFileManager {
public:
    explicit CFileToTempFileManager(std::filesystem::path folder);

    std::shared_ptr<CFileToTempFileCache> GetOrCreateCache(const std::string& name);
    // Empty when none was made for the name.
    std::shared_ptr<CFileToTempFileCache> FindCache(const std::string& name) const;
    const std::filesystem::path& GetFolder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::shared_ptr<CFileToTempFileCache>> m_caches;
};
