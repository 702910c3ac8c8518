#include "products/tolvex/options/integration_options.h"

#include "platform/system/text.h"
#include "plugins/id_plug_in.h"
#include "plugins/plugin_manager.h"
#include "products/tolvex/options/app_options.h"

// ---- CTolvexSyncOptions -----------------------------------------------------------

CTolvexSyncOptions::CTolvexSyncOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

CTolvexSyncOptions::~CTolvexSyncOptions() { Save(); }

void CTolvexSyncOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    sys::DWORD size = 0;
    if (key.QueryValue("TolvexSyncRootFolderPIDL", nullptr, &size) == sys::ERROR_SUCCESS && size > 1) {
        std::vector<std::uint8_t> block(size);
        if (key.QueryValue("TolvexSyncRootFolderPIDL", block.data(), &size) == sys::ERROR_SUCCESS) {
            block.resize(size);
            RootFolder = std::move(block);
        }
    }
    opt::ReadString(key, "TolvexSyncServerName", ServerName);
    ShowRootOnFolderTree = static_cast<int>(key.GetDWORD("ShowTolvexSyncRootOnFolderTree", 1));
}

void CTolvexSyncOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetString("TolvexSyncServerName", ServerName);
    key.SetDWORD("ShowTolvexSyncRootOnFolderTree", static_cast<sys::DWORD>(ShowRootOnFolderTree));
    if (RootFolder.empty()) {
        const std::uint8_t none = 0;
        key.SetBinary("TolvexSyncRootFolderPIDL", &none, 1);
    } else {
        key.SetBinary("TolvexSyncRootFolderPIDL", RootFolder.data(), static_cast<sys::DWORD>(RootFolder.size()));
    }
}

// ---- CGlimraOptions ---------------------------------------------------------------

namespace {
const opt::DwordValue<CGlimraOptions> kGlimraValues[] = {
    {"Enable", &CGlimraOptions::Enable, 1},       {"ThumbEnable", &CGlimraOptions::ThumbEnable, 1},
    {"ThumbMode", &CGlimraOptions::ThumbMode, 0}, {"ThumbSize", &CGlimraOptions::ThumbSize, 1},
    {"ShowInfo", &CGlimraOptions::ShowInfo, 1},   {"ThumbOriginal", &CGlimraOptions::ThumbOriginal, 0},
};
}  // namespace

CGlimraOptions::CGlimraOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

void CGlimraOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kGlimraValues);
}

void CGlimraOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::SaveDwords(key, *this, kGlimraValues);
}

void CGlimraOptions::SetDefaults() { opt::ResetDwords(*this, kGlimraValues); }

// ---- CMsShellOptions --------------------------------------------------------------

namespace {
struct DocumentGroupDef {
    unsigned int nameId;
    int bit;
    std::vector<const char*> extensions;
};
const DocumentGroupDef kDocumentGroups[] = {
    {32638, 1, {".docx", ".doc"}},
    {32639, 2, {".xls", ".xlsb", ".xlsx"}},
    {32640, 4, {".pps", ".ppsx", ".ppt", ".pptx"}},
    {32641, 8, {".xps"}},
    {32642, 16, {".rtf"}},
    {32643, 32, {".pdf"}},
};

std::string Copy(const char16_t* text) { return text ? sys::Utf16ToUtf8(text) : std::string(); }
}  // namespace

CMsShellOptions::CMsShellOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {
    QueryDecoder();
    for (const DocumentGroupDef& def : kDocumentGroups) {
        MsShellDocumentGroup group;
        group.name = LoadOptionsString(def.nameId);
        group.bit = def.bit;
        for (const char* ext : def.extensions) group.extensions.push_back({ext, 0});
        DocumentGroups.push_back(std::move(group));
    }
    FileTypeFlags = kAllGroups;
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    FileTypeFlags = static_cast<int>(key.GetDWORD("MsShellFileTypeFlags", kAllGroups));
    ComputeStates();
}

CMsShellOptions::~CMsShellOptions() { Save(); }

void CMsShellOptions::Load() {
    SetDefaults();
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    FileTypeFlags = static_cast<int>(key.GetDWORD("MsShellFileTypeFlags", kAllGroups));
}

void CMsShellOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetDWORD("MsShellFileTypeFlags", static_cast<sys::DWORD>(FileTypeFlags));
}

void CMsShellOptions::QueryDecoder() {
    for (ID_PlugIn* decoder : PlugInManager().GetDecoders()) {
        if (!decoder->IsEnabled() || !sys::EqualsNoCase(decoder->FileName(), kDecoderFile)) continue;
        std::int32_t token = -1;
        void* settings = nullptr;
        // Answers non-zero, before calling the decoder, when it cannot be loaded.
        if (decoder->GetPluginSettings(&token, &settings) != 0 && !settings) continue;
        if (!settings) return;
        SetFileTypes(*static_cast<const MsShellSettingsBlock*>(settings));
        decoder->ReturnPluginSettings(token, settings);
        return;
    }
}

void CMsShellOptions::SetFileTypes(const MsShellSettingsBlock& block) {
    FileTypes.clear();
    for (std::int32_t i = 0; i < block.count && block.entries; ++i) {
        const MsShellSettingsEntry& e = block.entries[i];
        MsShellFileType type;
        std::copy(std::begin(e.data), std::end(e.data), type.data);
        type.text = Copy(e.text);
        type.extension = Copy(e.extension);
        type.value1 = e.value1;
        type.value2 = e.value2;
        FileTypes.push_back(std::move(type));
    }
}

void CMsShellOptions::ComputeStates() {
    for (MsShellDocumentGroup& group : DocumentGroups) {
        bool found = false;
        for (MsShellExtension& ext : group.extensions) {
            for (const MsShellFileType& type : FileTypes) {
                if (sys::EqualsNoCase(type.extension, ext.extension)) {
                    ext.handled = 1;
                    found = true;
                    break;
                }
            }
        }
        group.state = found && (FileTypeFlags & group.bit) ? 1 : 0;
    }
}

int CMsShellOptions::StateForExtension(const std::string& extension) const {
    for (const MsShellDocumentGroup& group : DocumentGroups)
        for (const MsShellExtension& ext : group.extensions)
            if (ext.handled && ext.extension == extension) return group.state;
    return -1;
}
