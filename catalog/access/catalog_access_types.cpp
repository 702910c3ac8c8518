// The catalog's asset types and file types, derived from the installed
// image and archive plug-ins: every decoder format becomes a file type of
// the image, media or document asset type with a lookup item of its format
// id; file types of the older naming ("JPG Files") are taken over by the
// format whose extensions they hold, and their duplicates merged.
#include <strings.h>

#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

#include "catalog/access/catalog_access.h"
#include "platform/system/text.h"
#include "plugins/am_plug_in.h"
#include "plugins/id_plug_in.h"
#include "plugins/plugin_manager.h"

namespace cat {

namespace {

constexpr bool ok(unsigned answer) { return answer == REQUEST_SUCCESS; }

// The media plug-ins' files: their formats join the media asset type.
bool isMediaPlugIn(const PlugIn* p) {
    const std::string name = std::filesystem::path(p->m_path).filename().string();
    return strcasecmp(name.c_str(), "ID_Media.apl") == 0 || strcasecmp(name.c_str(), "ID_Media2.apl") == 0;
}

std::string formatName(const apl::FormatInfo& f) {
    std::u16string name;
    for (char16_t c : f.m_description) {
        if (!c) break;
        name += c;
    }
    return sys::Utf16ToUtf8(name);
}

// The extensions of a format joined with ",".
std::string formatExtensions(const apl::FormatInfo& f) {
    std::string joined;
    for (const char16_t* e = f.m_extensions; e && *e; e += std::char_traits<char16_t>::length(e) + 1) {
        if (!joined.empty()) joined += ',';
        joined += sys::Utf16ToUtf8(e);
    }
    return joined;
}

// The working state of one derivation.
struct Derivation {
    std::unique_ptr<CDBFileTypeRec[]> types;
    std::int64_t count = 0;
    bool loaded = false;
    std::vector<unsigned char> state;  // per type: 255 not visited, 1 consumed
    std::unordered_map<std::string, std::int64_t> byName;  // name to index into types
    std::vector<std::int64_t> toDelete;
};

// 0 the format is not known, 1 a file type has its name, 2 it took one over.
int matchFileType(CDatabaseRequestManager& rm, CAssetDatabase* db, const std::string& name,
                  const std::string& extensions, Derivation& d, std::vector<std::int64_t>& matched) {
    if (!d.loaded) {
        CDBFileTypeRec* all = nullptr;
        std::int64_t n = 0;
        if (!ok(rm.GetFileTypeList(db, "", &all, &n))) return 0;
        d.types.reset(all);
        d.count = n;
        d.loaded = true;
        d.state.assign(static_cast<std::size_t>(n), 255);
        for (std::int64_t i = 0; i < n; ++i) d.byName[d.types[i].NAME] = i;
    }
    if (d.byName.count(name)) return 1;
    int result = 0;
    for (std::int64_t i = 0; i < d.count; ++i) {
        CDBFileTypeRec& t = d.types[i];
        if (d.state[i] == 1 || t.EXT_LIST.empty()) continue;
        std::string rest = extensions;
        while (d.state[i] != 1 && !rest.empty()) {
            const auto comma = rest.find(',');
            const std::string piece = rest.substr(0, comma);
            rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
            if (t.EXT_LIST.find(piece) == std::string::npos || t.NAME != t.EXT_LIST + " Files") continue;
            if (result != 2) {
                // The first match takes the format's name and extensions.
                d.byName.erase(t.NAME);
                t.NAME = name;
                t.EXT_LIST = extensions;
                d.byName[name] = i;
                (void)rm.EditFileType(db, &t);
                result = 2;
            } else {
                d.toDelete.push_back(t.FILE_TP_ID);
            }
            matched.push_back(t.FILE_TP_ID);
            d.state[i] = 1;
        }
    }
    return result;
}

}  // namespace

void CCatalogAccess::InitDefaultAssetTypes(std::int64_t imageTypeList) {
    // An optimisation of its own, on a handle of its own: the shared handle
    // that other threads send through never carries the dedicated connection.
    CLocalDatabase own(path_);
    CAssetDatabase* db = &own;
    CDBConnection* optimizing = nullptr;
    if (ok(rm().StartOptimization(db, 1, &optimizing)) && optimizing)
        own.SetConnection(reinterpret_cast<std::uint64_t>(optimizing));

    CDBAssetTypeRec* typesOut = nullptr;
    std::int64_t typeCount = 0;
    (void)rm().GetAssetTypeList(db, &typesOut, &typeCount);
    std::unique_ptr<CDBAssetTypeRec[]> assetTypes(typesOut);
    auto find = [&](const char* name) -> std::int64_t {
        for (std::int64_t i = 0; i < typeCount; ++i)
            if (strcasecmp(assetTypes[i].NAME.c_str(), name) == 0) return assetTypes[i].ASST_TP_ID;
        return 0;
    };
    folderType_ = find("Folder");
    struct Wanted {
        const char* name;
        const char* description;
        std::int64_t* id;
    };
    const Wanted wanted[] = {{"Image", "Image Assets", &imageType_},
                             {"Media", "Media Assets", &mediaType_},
                             {"Archive", "Archive Assets", &archiveType_},
                             {"Document", "Document Assets", &documentType_}};
    for (const Wanted& w : wanted) {
        *w.id = find(w.name);
        if (*w.id) continue;
        CDBAssetTypeRec added;
        added.NAME = w.name;
        added.DESCR = w.description;
        (void)rm().AddAssetType(db, &added);
        *w.id = added.ASST_TP_ID;
    }

    Derivation d;
    CDBFileAndImageTypeMap updates;
    // A file type the catalog does not have yet; its new id.
    auto addFileType = [&](const std::string& name, const std::string& extensions) {
        CDBFileTypeRec added;
        added.NAME = name;
        added.EXT_LIST = extensions;
        (void)rm().AddFileType(db, &added);
        return added.FILE_TP_ID;
    };
    for (ID_PlugIn* p : PlugInManager().GetDecoders()) {
        if (!p || !p->IsEnabled()) continue;
        for (int i = 0; i < p->GetFormatCount(); ++i) {
            const apl::IDP_FormatInfoS* entry = p->GetFormat(i);
            if (!entry) continue;
            const apl::FormatInfo& f = entry->m_format;
            const std::string name = formatName(f), extensions = formatExtensions(f);
            std::vector<std::int64_t> matched;
            const int known = matchFileType(rm(), db, name, extensions, d, matched);
            std::int64_t fileType = known == 0 ? addFileType(name, extensions) : 0;
            if (known == 1) continue;
            const std::int64_t assetType =
                isMediaPlugIn(p) ? mediaType_ : ((f.m_formatFlags & 0x80) ? documentType_ : imageType_);
            if (known == 2) fileType = matched.front();
            (void)rm().AddFileTypeToAssetType(db, fileType, assetType);
            CDBLookupListItemRec item;
            item.LUL_ID = imageTypeList;
            item.KEY = std::to_string(f.m_formatId);
            item.VALUE = name;
            (void)rm().AddLookupListItem(db, &item);
            for (std::int64_t old : matched) {
                if (updates.count(old)) continue;
                CDBAssetTable::FileAndImageType change;
                change.FileTypeId = matched.front();
                change.ImageType = item.LLITEM_ID;
                updates.emplace(old, change);
            }
        }
    }
    if (!updates.empty()) (void)rm().UpdateFileAndImageTypes(db, &updates);

    for (AM_PlugIn* p : PlugInManager().GetArchivers()) {
        if (!p || !p->IsEnabled()) continue;
        for (int i = 0; i < p->GetFormatCount(); ++i) {
            const apl::AMP_FormatInfoS* f = p->GetFormat(i);
            if (!f) continue;
            const std::string name = formatName(*f), extensions = formatExtensions(*f);
            std::vector<std::int64_t> matched;
            const int known = matchFileType(rm(), db, name, extensions, d, matched);
            std::int64_t fileType = 0;
            if (known == 0) fileType = addFileType(name, extensions);
            else if (auto it = d.byName.find(name); it != d.byName.end()) fileType = d.types[it->second].FILE_TP_ID;
            (void)rm().AddFileTypeToAssetType(db, fileType, archiveType_);
        }
    }
    for (std::int64_t id : d.toDelete) (void)rm().DeleteFileType(db, id);

    if (ok(rm().EndOptimization(db))) own.SetConnection(0);
}

void CCatalogAccess::FillFormatLookupList(std::int64_t listId, std::string) {
    CMemoryDatabase memory;
    auto add = [&](const ID_PlugIn* p) {
        for (int i = 0; i < p->GetFormatCount(); ++i) {
            const apl::IDP_FormatInfoS* entry = p->GetFormat(i);
            if (!entry) continue;
            CDBLookupListItemRec item;
            item.LUL_ID = listId;
            item.KEY = std::to_string(entry->m_format.m_formatId);
            item.VALUE = formatName(entry->m_format);
            (void)rm().AddLookupListItem(&memory, &item);
        }
    };
    const ID_PlugIn* media = nullptr;
    for (ID_PlugIn* p : PlugInManager().GetDecoders()) {
        if (!p || !p->IsEnabled()) continue;
        if (isMediaPlugIn(p)) {
            media = p;  // its formats come last
            continue;
        }
        add(p);
    }
    if (media) add(media);
}

std::int64_t CCatalogAccess::GetFileTypeIDByExtension(const std::string& extension) {
    CDBFileTypeRec* types = nullptr;
    std::int64_t n = 0;
    const std::string pattern = "*" + extension + "*";
    if (!ok(rm().GetFileTypeList(handle_.get(), pattern.c_str(), &types, &n))) return 0;
    std::unique_ptr<CDBFileTypeRec[]> owned(types);
    for (std::int64_t i = 0; i < n; ++i)
        if (owned[i].EXT_LIST.find(extension) != std::string::npos) return owned[i].FILE_TP_ID;
    return 0;
}

std::int64_t CCatalogAccess::AddFileType(const std::string& name, const std::string& extensions) {
    CDBFileTypeRec rec;
    rec.NAME = name;
    rec.EXT_LIST = extensions;
    (void)rm().AddFileType(handle_.get(), &rec);
    return rec.FILE_TP_ID;
}

}  // namespace cat
