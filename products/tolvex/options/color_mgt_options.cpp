#include "products/tolvex/options/color_mgt_options.h"

#include "common/pimage/color/color_profiles.h"
#include "core/registry/registry_key.h"

CColorMgtOptions::CColorMgtOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

CColorMgtOptions::~CColorMgtOptions() { Save(); }

void CColorMgtOptions::Load() {
    const std::string srgb = GetColorProfilePath(kSRGBProfileName);
    CRegistryKey key(sys::HKEY_CURRENT_USER, m_keyPath.c_str());
    Enabled = static_cast<int>(key.GetDWORD("ColorMgt-Enabled", 1));
    Proof = static_cast<int>(key.GetDWORD("ColorMgt-Proof", 0));
    EnabledPreview = static_cast<int>(key.GetDWORD("ColorMgt-EnabledPreview", 1));
    Engine = static_cast<int>(key.GetDWORD("ColorMgt-Color Management Engine", 0));
    if (!opt::ReadString(key, "ColorMgt-InputProfile", InputProfile)) InputProfile = srgb;
    if (!opt::ReadString(key, "ColorMgt-ProofProfile", ProofProfile)) ProofProfile = srgb;
    ProofIntent = static_cast<int>(key.GetDWORD("ColorMgt-ProofIntent", 1));
}

void CColorMgtOptions::Save() {
    CRegistryKey key(sys::HKEY_CURRENT_USER, m_keyPath.c_str());
    key.SetDWORD("ColorMgt-Enabled", static_cast<sys::DWORD>(Enabled));
    key.SetDWORD("ColorMgt-EnabledPreview", static_cast<sys::DWORD>(EnabledPreview));
    key.SetDWORD("ColorMgt-Proof", static_cast<sys::DWORD>(Proof));
    key.SetString("ColorMgt-InputProfile", InputProfile);
    key.SetString("ColorMgt-ProofProfile", ProofProfile);
    key.SetDWORD("ColorMgt-ProofIntent", static_cast<sys::DWORD>(ProofIntent));
    key.SetDWORD("ColorMgt-Color Management Engine", static_cast<sys::DWORD>(Engine));
}

void CColorMgtOptions::SetDefaults() {
    const std::string srgb = GetColorProfilePath(kSRGBProfileName);
    InputProfile = srgb;
    ProofProfile = srgb;
    Enabled = 1;
    Proof = 0;
    EnabledPreview = 1;
    ProofIntent = 1;
    Engine = 0;
    Save();
}
