#include "metadata/assets/metadata_import.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/datamanager/data_manager.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/assigned_item_tree.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_writers.h"
#include "metadata/assets/tag_correspondence.h"
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/media_metadata.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/metadata_item.h"
#include "metadata/model/metadata_value.h"
#include "metadata/model/qel_metadata.h"
#include "metadata/model/xmp_sync.h"
#include "platform/system/eventlog.h"
#include "platform/system/time.h"
#include "plugins/image.h"

namespace {

constexpr std::size_t kListTextLimit = 10240;
constexpr std::size_t kLongTextLimit = 20480000;
constexpr int kKeywordsTag = 22, kCategoriesTag = 23, kTaggedTag = 24, kCollectionsTag = 32, kSnapshotsTag = 33,
              kFacesTag = 34, kReleaseDateTag = 497, kCreationDateTag = 499;
constexpr std::uint16_t kMakerNoteExifTag = 37500;
constexpr std::uint32_t kIptcReleaseDate = 30u << 16 | 2, kIptcReleaseTime = 35u << 16 | 2,
                        kIptcDateCreated = 55u << 16 | 2, kIptcTimeCreated = 60u << 16 | 2;

std::string trimmed(std::string s) {
    const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

void store(CAsset* asset, int tag, const MetadataValue& value, int storeMode, bool keepCatalogDate) {
    (void)asset->SetMetadataValue(static_cast<unsigned>(tag), &value, storeMode, false, keepCatalogDate);
}

void storeEmpty(CAsset* asset, int tag, MetadataField* field, int storeMode) {
    MetadataValue empty;
    empty.SetEmpty(field);
    store(asset, tag, empty, storeMode, false);
}

// In import modes 0 and 4 a requested field the source no longer carries
// is cleared.
void clearUnlessFound(MetadataImportRequest& r, bool found) {
    if ((r.importMode == 0 || r.importMode == 4) && !found && r.tag != -1)
        if (MetadataField* field = r.handler->GetTagInfo(r.tag)) storeEmpty(r.asset, r.tag, field, r.storeMode);
}

// 0 and 1 stand for a format no decoder lists.
bool knownFormat(Image* image) { return image && image->GetFormatId() > 1; }

bool fileTimeOf(const sys::SYSTEMTIME& st, sys::FILETIME* out) { return sys::SystemTimeToFileTime(&st, out); }

// The lookup-list items of the texts: found in the field's list, else added
// to the catalog's list; a text that cannot be added is left out.
LookupItemList lookupItems(const std::vector<std::string>& texts, int tag, MetadataField* field,
                           CMetadataHandler* handler) {
    LookupItemList items;
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        if (const CDBLookupListItemRec* found = field->FindLookupItemByValue(std::string_view(text))) {
            items.push_back(*found);
            continue;
        }
        cat::CDBLookupListItemRec added;
        if (!handler || !handler->AddLookupListItem(tag, text, &added)) continue;
        CDBLookupListItemRec item;
        item.id = static_cast<std::uint64_t>(added.LLITEM_ID);
        item.listId = static_cast<std::uint32_t>(added.LUL_ID);
        item.key = added.KEY;
        item.value = added.VALUE;
        item.timeStamp = sys::FILETIME{static_cast<sys::DWORD>(added.TS & 0xFFFFFFFFu),
                                       static_cast<sys::DWORD>(static_cast<std::uint64_t>(added.TS) >> 32)};
        items.push_back(std::move(item));
    }
    return items;
}

void storeLookupList(const std::vector<std::string>& texts, int tag, MetadataField* field, CMetadataHandler* handler,
                     CAsset* asset, int storeMode, bool keepCatalogDate) {
    const LookupItemList items = lookupItems(texts, tag, field, handler);
    if (items.empty()) return;
    MetadataValue value;
    if (value.SetStringList(field, items)) store(asset, tag, value, storeMode, keepCatalogDate);
}

// A number text parsed by the field (the kind-8 fields that hold a code).
void storeParsed(const std::string& text, int tag, MetadataField* field, CAsset* asset, int storeMode) {
    MetadataValue value;
    if (!text.empty() && value.SetFromString(field, text)) store(asset, tag, value, storeMode, false);
}

DirEntryRefCountPtr ownerEntry(CAsset* asset) {
    return asset->GetOwnerEntry() ? DirEntryRefCountPtr(asset->GetOwnerEntry()) : DirEntryRefCountPtr();
}

// The own table the import reads: the embedded properties, overlaid by the
// sidecar's where it is read. Null when there is neither.
std::shared_ptr<QelMetadata> ownTable(MetadataImportRequest& r, bool sidecarOnly) {
    CAsset* asset = r.asset;
    std::string path;
    asset->GetFullPath(path);
    bool readSidecar = true;
    if (asset->IsWritableFormat()) readSidecar = !FormatTakesMetadataKind(path, r.handler, MDK_QEL);
    std::string sidecar;
    if (readSidecar && !asset->IsSidecarFile() && !asset->IsRAW() && !IsRawExtension(path)) {
        std::string sidecarPath;
        asset->GetSidecarPath(sidecarPath);
        std::error_code ec;
        if (!sidecarPath.empty() && std::filesystem::is_regular_file(sidecarPath, ec)) sidecar = ReadSidecarXmp(path);
    }
    std::shared_ptr<QelMetadata> embedded;
    if (!sidecarOnly && knownFormat(r.image.get())) embedded = r.image->GetQelMetadata(-1);
    if (sidecar.empty()) return embedded;
    auto merged = embedded ? std::make_shared<QelMetadata>(*embedded) : std::make_shared<QelMetadata>();
    // A packet the XMP layer rejects leaves the embedded properties alone.
    if (!ReadQelXmpProperties(sidecar, merged.get(), 0)) return embedded;
    return merged;
}

}  // namespace

// ---- one item of each source --------------------------------------------------------------

void ApplyQelMetadataItem(const QelMetadataItem& item, int tag, MetadataImportRequest& r, MetadataField* field) {
    CAsset* asset = r.asset;
    switch (tag) {
        case kKeywordsTag: ApplyKeywordsFromFile(ownerEntry(asset), item.GetList()); return;
        case kCategoriesTag: ApplyCategoriesFromFile(ownerEntry(asset), item.GetJoinedText(kListTextLimit)); return;
        case kCollectionsTag:
            ApplyCollectionsFromFile(ownerEntry(asset), item.GetJoinedText(kListTextLimit));
            return;
        case kSnapshotsTag:
        case kFacesTag:
            sys::DebugOut("metadata import: tag %d skipped, snapshots and face regions of an asset are not built yet\n",
                          tag);
            return;
        default: break;
    }
    if (!field) return;
    switch (field->GetKind()) {
        case MFT_INT:
        case MFT_INT2: {
            int n = 0;
            if (!item.GetInt(&n)) return;
            store(asset, tag, MetadataValue(field, n), r.storeMode, true);
            return;
        }
        case MFT_DATE: {
            const std::string text = trimmed(item.GetJoinedText(kListTextLimit));
            const std::size_t t = text.find_first_of("Tt");
            sys::SYSTEMTIME st{};
            bool zone = false;
            if (t == std::string::npos || !ParseXmpDate(text, &st, &zone)) return;
            sys::FILETIME ft{};
            if (!fileTimeOf(st, &ft)) ft = {};
            store(asset, tag, MetadataValue(field, ft), r.storeMode, true);
            return;
        }
        case MFT_TEXT:
        case MFT_LONGTEXT:
            store(asset, tag, MetadataValue(field, std::string_view(trimmed(item.GetJoinedText(kLongTextLimit)))),
                  r.storeMode, true);
            return;
        case MFT_LOOKUP:
        case MFT_LOOKUP_MULTI:
        case MFT_TEXT_LIST: storeLookupList(item.GetList(), tag, field, r.handler, asset, r.storeMode, true); return;
        default: return;
    }
}

void ApplyExifMetadataItem(const ExifMetadataItem& item, int tag, CAsset* asset, MetadataField* field,
                           int storeMode) {
    if (!field) return;
    switch (field->GetKind()) {
        case MFT_INT:
        case MFT_INT2: {
            long long n = 0;
            if (item.GetInt(&n)) store(asset, tag, MetadataValue(field, static_cast<int>(n)), storeMode, false);
            return;
        }
        case MFT_REAL: {
            double d = 0;
            if (item.GetDouble(&d)) store(asset, tag, MetadataValue(field, d), storeMode, false);
            return;
        }
        case MFT_DATE: {
            sys::SYSTEMTIME st{};
            sys::FILETIME ft{};
            if (item.GetSystemTime(&st) && fileTimeOf(st, &ft)) store(asset, tag, MetadataValue(field, ft), storeMode, false);
            return;
        }
        case MFT_TEXT:
        case MFT_LONGTEXT:
            store(asset, tag, MetadataValue(field, std::string_view(trimmed(item.GetDisplayText(kListTextLimit)))),
                  storeMode, false);
            return;
        case MFT_LOOKUP: storeParsed(item.GetSmallNumberText(), tag, field, asset, storeMode); return;
        case MFT_RATIONAL: {
            std::int64_t n = 0, d = 0;
            const std::uint16_t type = item.GetType();
            if ((type == 5 || type == 10) && item.GetCount() && item.GetData()) {
                (void)item.GetRational(&n, &d, 0);
            } else if (type == 3 && item.GetCount() == 1) {
                long long v = 0;
                if (item.GetInt(&v)) n = v, d = 1;
            }
            MetadataValue value;
            if (value.SetRational(field, n, d)) store(asset, tag, value, storeMode, false);
            return;
        }
        default: return;
    }
}

void ApplyIptcMetadataItem(const IptcMetadataItem& item, int tag, CAsset* asset, MetadataField* field,
                           CMetadataHandler* handler, int storeMode) {
    if (!field) return;
    switch (field->GetKind()) {
        case MFT_TEXT:
        case MFT_LONGTEXT:
            store(asset, tag, MetadataValue(field, std::string_view(trimmed(item.GetText(kListTextLimit)))), storeMode,
                  false);
            return;
        case MFT_LOOKUP: storeParsed(item.GetNumberText(), tag, field, asset, storeMode); return;
        case MFT_LOOKUP_MULTI:
        case MFT_TEXT_LIST: storeLookupList(item.GetTextList(), tag, field, handler, asset, storeMode, false); return;
        default: return;
    }
}

void ApplyIptcDateTime(const IptcMetadataItem* date, const IptcMetadataItem* time, int tag, CAsset* asset,
                       MetadataField* field, int storeMode) {
    if ((!date && !time) || !field) return;
    sys::SYSTEMTIME st{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0, zone = 0;
    if (date && date->GetDate(&year, &month, &day)) {
        st.wYear = static_cast<sys::WORD>(year);
        st.wMonth = static_cast<sys::WORD>(month);
        st.wDay = static_cast<sys::WORD>(day);
    }
    if (time && time->GetTime(&hour, &minute, &second, &ms, &zone)) {
        st.wHour = static_cast<sys::WORD>(hour);
        st.wMinute = static_cast<sys::WORD>(minute);
        st.wSecond = static_cast<sys::WORD>(second);
        st.wMilliseconds = static_cast<sys::WORD>(ms);
    }
    sys::FILETIME ft{};
    if (!fileTimeOf(st, &ft)) ft = {};
    store(asset, tag, MetadataValue(field, ft), storeMode, false);
}

// ---- the sources ----------------------------------------------------------------------------

int ImportQelMetadata(MetadataImportRequest& r, bool sidecarOnly, bool notify) {
    if (!r.asset || !r.handler) return 0;
    bool snapshotsOnly = false;
    if (r.asset->Record()->QELDBUPOFF == 1) {
        // The catalog holds values the file does not carry yet: the file's
        // own properties must not overwrite them.
        if (r.tag != kSnapshotsTag) return 1;
        snapshotsOnly = true;
    }
    const std::shared_ptr<QelMetadata> table = ownTable(r, sidecarOnly);
    if (!table) return 0;
    bool found = snapshotsOnly;
    int applied = 0;
    for (int i = 0; i < table->GetCount(); ++i) {
        const QelMetadataItem* item = table->GetItem(i);
        const TagCorrespondence* row = FindTagCorrespondence(TCK_OWN, item->GetKey());
        if (!row || row->catalogTag == -1) continue;
        const int tag = row->catalogTag;
        const bool listTag = tag == kKeywordsTag || tag == kCategoriesTag || tag == kTaggedTag || tag == kCollectionsTag;
        if ((listTag && !r.includeLists) || (tag == kFacesTag && !r.includeFaces)) continue;
        if (snapshotsOnly && tag != kSnapshotsTag) continue;
        if (tag == r.tag) found = true;
        if (r.onlyRequestedTag && tag != r.tag) continue;
        ApplyQelMetadataItem(*item, tag, r, r.handler->GetTagInfo(tag));
        ++applied;
    }
    if (applied) {
        r.imported = true;
        if (notify && r.asset->GetDataManager() && r.asset->GetOwnerEntry())
            r.asset->GetDataManager()->NotifyEntryUpdated(ownerEntry(r.asset));
    }
    const int mode = r.importMode;
    if ((mode == 0 || mode == 4 || mode == 5) && !found && r.tag != -1) {
        if (r.tag == kFacesTag)
            sys::DebugOut("metadata import: clearing face regions skipped, face regions of an asset are not built yet\n");
        else if (MetadataField* field = r.handler->GetTagInfo(r.tag))
            storeEmpty(r.asset, r.tag, field, r.storeMode);
    }
    return 1;
}

int ImportExifMetadata(MetadataImportRequest& r) {
    if (!r.image || !r.asset || !r.handler || !knownFormat(r.image.get())) return 0;
    const std::shared_ptr<ExifMetadata> exif = r.image->GetExifMetadata(-1);
    if (!exif) return 0;
    bool found = false;
    for (int i = 0; i < exif->GetCount(); ++i) {
        const ExifMetadataItem* item = exif->GetItem(i);
        if (!item || item->GetTag() == kMakerNoteExifTag) continue;
        const TagCorrespondence* row = FindTagCorrespondence(TCK_EXIF, item->GetTag());
        if (!row || row->catalogTag == -1) continue;
        if (row->catalogTag == r.tag) found = true;
        ApplyExifMetadataItem(*item, row->catalogTag, r.asset, r.handler->GetTagInfo(row->catalogTag), r.storeMode);
        r.imported = true;
    }
    if (r.tag == -1 && exif->FindItem(kMakerNoteExifTag))
        sys::DebugOut("metadata import: makers' note skipped, its decoded texts have no labels in this build\n");
    clearUnlessFound(r, found);
    return 1;
}

int ImportIptcMetadata(MetadataImportRequest& r) {
    if (!r.image || !r.asset || !r.handler || !knownFormat(r.image.get())) return 0;
    const std::shared_ptr<IptcMetadata> iptc = r.image->GetIptcMetadata(-1);
    if (!iptc) return 0;
    bool found = false;
    const IptcMetadataItem *releaseDate = nullptr, *releaseTime = nullptr, *createdDate = nullptr,
                           *createdTime = nullptr;
    for (int i = 0; i < iptc->GetCount(); ++i) {
        const IptcMetadataItem* item = iptc->GetItem(i);
        if (!item) continue;
        const TagCorrespondence* row = FindTagCorrespondence(TCK_IPTC, item->GetKey());
        if (row && row->catalogTag != -1) {
            if (row->catalogTag == r.tag) found = true;
            ApplyIptcMetadataItem(*item, row->catalogTag, r.asset, r.handler->GetTagInfo(row->catalogTag), r.handler,
                                  r.storeMode);
            r.imported = true;
            continue;
        }
        const std::uint32_t key = item->GetKey();
        if (key == kIptcReleaseDate) releaseDate = item;
        else if (key == kIptcReleaseTime) releaseTime = item;
        else if (key == kIptcDateCreated) createdDate = item;
        else if (key == kIptcTimeCreated) createdTime = item;
        else continue;
        const int dateTag = key == kIptcReleaseDate || key == kIptcReleaseTime ? kReleaseDateTag : kCreationDateTag;
        if (dateTag == r.tag) found = true;
    }
    ApplyIptcDateTime(releaseDate, releaseTime, kReleaseDateTag, r.asset, r.handler->GetTagInfo(kReleaseDateTag),
                      r.storeMode);
    ApplyIptcDateTime(createdDate, createdTime, kCreationDateTag, r.asset, r.handler->GetTagInfo(kCreationDateTag),
                      r.storeMode);
    if (releaseDate || releaseTime || createdDate || createdTime) r.imported = true;
    clearUnlessFound(r, found);
    return 1;
}

int ImportMediaMetadata(MetadataImportRequest& r) {
    if (!r.image || !r.asset || !r.handler || !knownFormat(r.image.get())) return 0;
    const std::shared_ptr<MediaMetadata> media = r.image->GetMediaMetadata(-1);
    if (!media) return 0;
    bool found = false;
    for (std::uint16_t key = 61440; key <= 61713; ++key) {
        if (!media->Has(key)) continue;
        const TagCorrespondence* row = FindTagCorrespondence(TCK_MEDIA, key);
        if (!row || row->catalogTag == -1) continue;
        const int tag = row->catalogTag;
        MetadataField* field = r.handler->GetTagInfo(tag);
        if (!field) continue;
        if (tag == r.tag) found = true;
        std::int64_t n = 0;
        double d = 0;
        std::string text;
        switch (field->GetKind()) {
            case MFT_INT:
            case MFT_INT2:
                if (media->GetInt(key, &n)) store(r.asset, tag, MetadataValue(field, static_cast<int>(n)), r.storeMode, false);
                break;
            case MFT_REAL:
                if (media->GetDouble(key, &d)) store(r.asset, tag, MetadataValue(field, d), r.storeMode, false);
                break;
            case MFT_TEXT:
            case MFT_LONGTEXT:
                if (media->GetText(key, &text)) {
                    if (text.size() > kListTextLimit) text.resize(kListTextLimit);
                    store(r.asset, tag, MetadataValue(field, std::string_view(trimmed(text))), r.storeMode, false);
                }
                break;
            case MFT_LOOKUP: storeParsed(media->GetDecimalText(key), tag, field, r.asset, r.storeMode); break;
            case MFT_RATIONAL: {
                // Stream properties carry no fraction: a whole number is n/1.
                MetadataValue value;
                const bool whole = media->GetInt(key, &n) && media->GetDouble(key, &d) && static_cast<double>(n) == d;
                if (value.SetRational(field, whole ? n : 0, whole ? 1 : 0))
                    store(r.asset, tag, value, r.storeMode, false);
                break;
            }
            default: break;
        }
        r.imported = true;
    }
    clearUnlessFound(r, found);
    return 1;
}

int ImportMetadataSources(MetadataImportRequest& r) {
    int any = ImportQelMetadata(r, false, false);
    any |= ImportExifMetadata(r);
    any |= ImportIptcMetadata(r);
    any |= ImportMediaMetadata(r);
    if (r.tag == -1 || r.tag == 58)
        sys::DebugOut("metadata import: the file comment skipped, the metadata model has no comment item\n");
    return any;
}

int ImportFileMetadata(MetadataImportRequest& r) {
    r.imported = false;
    if (!r.asset) return 0;
    if (!r.handler && r.asset->GetDataManager())
        r.handler = dynamic_cast<CMetadataHandler*>(r.asset->GetDataManager()->GetMetadataHandler());
    if (!r.handler) return 0;
    return ImportMetadataSources(r);
}
