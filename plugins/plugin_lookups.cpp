// The manager's lookups of the kinds other than decoders: encoders by format
// id and extension and the save dialog's filter, archivers by extension and
// file, camera and command plug-ins; and the making of each kind's objects.
#include <algorithm>

#include "platform/system/text.h"
#include "plugins/am_plug_in.h"
#include "plugins/cx_plug_in.h"
#include "plugins/dc_plug_in.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace {

constexpr std::uint32_t kLayeredFormatId = apl::FourCC("QELC");
constexpr std::uint32_t kTiffFormatId = apl::FourCC("TIFF");

bool UsableEncoder(const IE_PlugIn* e) { return e->IsEnabled() && e->GetInfo() && e->GetFormatCount() > 0; }
bool UsableArchiver(const AM_PlugIn* a) { return a->IsEnabled() && a->GetInfo() && a->GetFormatCount() > 0; }

// The archiver's format whose extension list holds `extension`; -1 when none.
int ArchiverFormatFor(const AM_PlugIn* a, std::u16string_view extension) {
    for (int i = 0; const apl::AMP_FormatInfoS* f = a->GetFormat(i); ++i)
        for (const auto& e : plugtext::SplitList(f->m_extensions))
            if (sys::EqualsNoCase(std::u16string_view(e), extension)) return i;
    return -1;
}

}  // namespace

PlugIn* CPlugInManager::CreatePlugIn(std::int32_t kind) {
    switch (kind) {
        case kKindArchives: return new AM_PlugIn;
        case kKindCommands: return new CX_PlugIn;
        case kKindCameras: return new DC_PlugIn;
        case kKindDecoders: return new ID_PlugIn;
        case kKindEncoders: return new IE_PlugIn(static_cast<std::int32_t>(layeredFormatEnabled));
        case kKindPanes: return new PX_PlugIn;
        case kKindFilters: return new IF_PlugIn;
        default: return nullptr;
    }
}

IE_PlugIn* CPlugInManager::FindEncoder(std::uint32_t formatId, int* index) {
    if (index) *index = -1;
    if (formatId == kLayeredFormatId && !layeredFormatEnabled) return nullptr;
    for (IE_PlugIn* e : GetEncoders()) {
        if (!UsableEncoder(e)) continue;
        for (int i = 0; const apl::IEP_FormatInfoS* f = e->GetFormat(i); ++i) {
            if (f->m_formatId != formatId) continue;
            // Encoders that fail to load are passed over.
            if (e->Load() != kLoadStatusOk) break;
            if (index) *index = i;
            return e;
        }
    }
    return nullptr;
}

IE_PlugIn* CPlugInManager::FindEncoderForExtension(const std::string& extension, int* index) {
    if (index) *index = -1;
    if (!layeredFormatEnabled && sys::EqualsNoCase(extension, "QELC")) return nullptr;
    if (sys::EqualsNoCase(extension, "TIF") || sys::EqualsNoCase(extension, "TIFF"))
        return FindEncoder(kTiffFormatId, index);
    if (const std::uint32_t id = GetFormatIdFromExtension(extension); id != 1) return FindEncoder(id, index);
    // Extensions no decoder lists: the encoders' own, enabled or not.
    const std::u16string wide = plugtext::ToWide(std::string_view(extension));
    for (IE_PlugIn* e : GetEncoders()) {
        for (int i = 0; const apl::IEP_FormatInfoS* f = e->GetFormat(i); ++i) {
            if (!sys::EqualsNoCase(std::u16string_view(plugtext::FromFixed(f->m_extension, 8)),
                                   std::u16string_view(wide)))
                continue;
            if (e->Load() != kLoadStatusOk) continue;
            if (index) *index = i;
            return e;
        }
    }
    return nullptr;
}

bool CPlugInManager::GetEncoderExtension(std::uint32_t formatId, std::string* out) {
    if (!out) return false;
    for (IE_PlugIn* e : GetEncoders()) {
        for (int i = 0; const apl::IEP_FormatInfoS* f = e->GetFormat(i); ++i) {
            if (f->m_formatId != formatId) continue;
            *out = sys::LowerCase(plugtext::ToNarrow(plugtext::FromFixed(f->m_extension, 8)));
            return true;
        }
    }
    return false;
}

int CPlugInManager::BuildSaveFilter(std::u16string* out, std::uint32_t selectId, std::uint32_t options) {
    if (!layeredFormatEnabled) options &= ~0x16u;
    std::vector<const apl::IEP_FormatInfoS*> formats;
    for (IE_PlugIn* e : GetEncoders()) {
        if (!UsableEncoder(e)) continue;
        if (IsRawDecoderFile(e) && !(options & 0x4)) continue;
        for (int i = 0; const apl::IEP_FormatInfoS* f = e->GetFormat(i); ++i) {
            const std::u16string shortName = plugtext::FromFixed(f->m_shortName, 8);
            if (shortName == u"DNG" && !(options & 0x2)) continue;
            if (shortName == u"QELC" && !(options & 0x10)) continue;
            formats.push_back(f);
        }
    }
    std::stable_sort(formats.begin(), formats.end(), [](const apl::IEP_FormatInfoS* a, const apl::IEP_FormatInfoS* b) {
        return sys::CompareNoCase(plugtext::FromFixed(a->m_shortName, 8), plugtext::FromFixed(b->m_shortName, 8)) < 0;
    });
    int selected = 0;
    std::u16string text;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const apl::IEP_FormatInfoS* f = formats[i];
        text += plugtext::FromFixed(f->m_shortName, 8) + u" - " + plugtext::FromFixed(f->m_description, 40);
        text.push_back(u'\0');
        text += u"*." + sys::LowerCase(plugtext::FromFixed(f->m_extension, 8));
        text.push_back(u'\0');
        if (f->m_formatId == selectId) selected = static_cast<int>(i);
    }
    text.push_back(u'\0');
    text.push_back(u'\0');
    if (out) *out = std::move(text);
    return selected;
}

// ---- archivers, cameras, commands --------------------------------------------------------------

AM_PlugIn* CPlugInManager::FindArchiverForExtension(const std::string& extension, int* index) {
    const std::u16string wide = plugtext::ToWide(std::string_view(extension));
    for (AM_PlugIn* a : GetArchivers()) {
        if (!UsableArchiver(a)) continue;
        if (const int i = ArchiverFormatFor(a, wide); i >= 0) {
            if (index) *index = i;
            return a;
        }
    }
    if (index) *index = -1;
    return nullptr;
}

AM_PlugIn* CPlugInManager::FindArchiverForFile(const void* openRequest) {
    const auto* request = static_cast<const apl::AMP_OpenRequest*>(openRequest);
    if (!request || !request->path) return nullptr;
    const std::string ext = plugtext::ExtensionOf(plugtext::ToNarrow(request->path));
    const std::u16string wideExt = plugtext::ToWide(std::string_view(ext));
    for (AM_PlugIn* a : GetArchivers()) {
        if (!UsableArchiver(a)) continue;
        if (!ext.empty()) {
            if (ArchiverFormatFor(a, wideExt) < 0) continue;
            // The first archiver listing the extension ends the search.
            return a->Load() == kLoadStatusOk ? a : nullptr;
        }
        apl::ArchiveHandle handle = nullptr;
        if (a->OpenArchive(request, &handle) != 0) continue;
        a->CloseArchive(handle, nullptr);
        return a->Load() == kLoadStatusOk ? a : nullptr;
    }
    return nullptr;
}

bool CPlugInManager::ArchiverListsExtension(const std::u16string& extension) {
    for (AM_PlugIn* a : GetArchivers())
        if (UsableArchiver(a) && ArchiverFormatFor(a, extension) >= 0) return true;
    return false;
}

bool CPlugInManager::IsArchiveFile(const std::string& path) {
    const std::string ext = plugtext::ExtensionOf(path);
    return !ext.empty() && ArchiverListsExtension(plugtext::ToWide(std::string_view(ext)));
}

DC_PlugIn* CPlugInManager::FindCameraPlugIn(const std::string& modelName, int* index) {
    for (DC_PlugIn* c : GetCameraPlugIns()) {
        if (!c->IsEnabled() || !c->GetCameraInfo()) continue;
        for (int i = 0; const apl::DCP_CameraInfo* camera = c->GetCamera(i); ++i) {
            if (!sys::EqualsNoCase(std::string_view(camera->m_name), modelName)) continue;
            if (index) *index = i;
            return c;
        }
    }
    if (index) *index = -1;
    return nullptr;
}

CX_PlugIn* CPlugInManager::FindCommandPlugIn(const std::string& fileName) {
    for (CX_PlugIn* c : GetCommandPlugIns())
        if (c->IsEnabled() && c->GetInfo() && sys::EqualsNoCase(c->FileName(), fileName)) return c;
    return nullptr;
}
