#pragma once

// Test support: scratch folders and environment overrides that clean up after
// themselves. Header-only; used by test programs only.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace sys::testing {

// The folder scratch files of a test run go under: $TOLVEX_TEST_TMP when set
// and not empty, otherwise the system temporary folder.
inline std::filesystem::path TestTempRoot() {
    const char* base = std::getenv("TOLVEX_TEST_TMP");
    return base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
}

// A fresh, uniquely named folder "<prefix>-XXXXXX" under |root| (by default
// TestTempRoot()), removed with everything in it when the object goes away.
// Throws std::system_error when the folder cannot be made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tolvex", const std::filesystem::path& root = TestTempRoot()) {
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        std::string templ = (root / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(templ.data()))
            throw std::system_error(errno, std::generic_category(), "cannot make a folder under " + root.string());
        path_ = templ;
    }
    ~TempDir() { Remove(); }

    TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TempDir& operator=(TempDir&& other) noexcept {
        if (this != &other) {
            Remove();
            path_ = std::exchange(other.path_, {});
        }
        return *this;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Keeps the folder on disk: the caller becomes responsible for it.
    std::filesystem::path Release() { return std::exchange(path_, {}); }

private:
    void Remove() noexcept {
        if (path_.empty()) return;
        std::error_code ec;
        // A test may have taken permissions away; give them back so that
        // everything can be removed.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            if (!it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

    std::filesystem::path path_;
};

// Sets (or, for a null value, removes) environment variables and puts the
// earlier values back, in reverse order, when the object goes away.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (const auto& [name, value] : vars) Set(name, value);
    }
    ~ScopedEnv() { Restore(); }

    ScopedEnv(ScopedEnv&& other) noexcept : saved_(std::exchange(other.saved_, {})) {}
    ScopedEnv& operator=(ScopedEnv&& other) noexcept {
        if (this != &other) {
            Restore();
            saved_ = std::exchange(other.saved_, {});
        }
        return *this;
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Sets |name| to |value|, or removes it when |value| is null.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    void Set(const char* name, const std::string& value) { Set(name, value.c_str()); }
    void Unset(const char* name) { Set(name, nullptr); }

private:
    void Restore() noexcept {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        saved_.clear();
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace sys::testing
