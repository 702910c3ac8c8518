// COptionsTemplate: the base of every settings group. A group holds its
// values in memory, reads them from HKEY_CURRENT_USER\<key path> (Load),
// writes them back (Save) and returns to its built-in defaults in memory
// (SetDefaults). Groups are handed out by an option set (COptions) under a
// SharedLocked handle; callers lock the group while they touch it.
//
// The common pattern of Load and Save: open (creating) the group's key on
// every call; numbers and switches are 4-byte values read whatever their
// stored type, a missing or longer value gives the default; strings replace
// the field only when the value exists; write results are ignored.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

#include "core/registry/registry_key.h"
#include "platform/system/wintypes.h"

class COptionsTemplate {
public:
    explicit COptionsTemplate(std::string keyPath) : m_keyPath(std::move(keyPath)) {}
    virtual ~COptionsTemplate() = default;
    COptionsTemplate(const COptionsTemplate&) = delete;
    COptionsTemplate& operator=(const COptionsTemplate&) = delete;

    virtual void Load() = 0;
    virtual void Save() = 0;
    virtual sys::HKEY GetRootKey() const { return m_rootKey; }
    virtual std::string GetKeyPath() const { return m_keyPath; }
    virtual void SetDefaults() = 0;

protected:
    sys::HKEY m_rootKey = sys::HKEY_CURRENT_USER;
    std::string m_keyPath;
};

namespace opt {

// SetDefaults leaves the value alone / gives it the Load default.
inline constexpr int kKeptOnReset = INT32_MIN;
inline constexpr int kResetToDefault = INT32_MIN + 1;

// One DWORD setting of a group: its value name, the group's field, the
// value a missing registry value gives and the value SetDefaults gives.
template <class G>
struct DwordValue {
    const char* name;
    int G::*field;
    int def;
    int reset = kResetToDefault;
};

template <class G, std::size_t N>
void LoadDwords(const CRegistryKey& key, G& group, const DwordValue<G> (&values)[N]) {
    for (const DwordValue<G>& v : values)
        group.*v.field = static_cast<int>(key.GetDWORD(v.name, static_cast<sys::DWORD>(v.def)));
}

template <class G, std::size_t N>
void SaveDwords(CRegistryKey& key, const G& group, const DwordValue<G> (&values)[N]) {
    for (const DwordValue<G>& v : values) key.SetDWORD(v.name, static_cast<sys::DWORD>(group.*v.field));
}

template <class G, std::size_t N>
void ResetDwords(G& group, const DwordValue<G> (&values)[N]) {
    for (const DwordValue<G>& v : values)
        if (v.reset != kKeptOnReset) group.*v.field = v.reset == kResetToDefault ? v.def : v.reset;
}

// Sizes the groups keep at 96 dpi are held in screen pixels. The user
// interface installs where the screen's DPI comes from; without it the
// screen counts as 96 dpi.
using ScreenDpiSource = void (*)(int* dpiX, int* dpiY);
void SetScreenDpiSource(ScreenDpiSource source);
// dpi x v / 96 in single precision, truncated; back with v x 96 / dpi rounded.
int DpiScaleX(int v);
int DpiScaleY(int v);
int DpiUnscaleX(int v);

// The whole string value `name` into `out`; false (and `out` untouched) when
// the key has no such value.
bool ReadString(const CRegistryKey& key, const char* name, std::string& out);

}  // namespace opt
