// Setting a metadata value on an asset by catalog tag: the one place where
// a tag number decides which record member, which catalog table and which
// file writer a value reaches.
//
//   0 to 54     catalog fields: a record column (or nothing, for derived
//               values); a few of them are kept as user fields
//   55 to 176   EXIF and GPS: the file first (WRITE_FILE_AND_CATALOG), then a user field
//   177 to 200  audio and video properties: never into a file
//   201 to 486  makers'-note texts: in memory only
//   490 to 527  IPTC: the file first, then a user field
#include <cstdlib>

#include "catalog/engine/db_field_value.h"
#include "catalog/datamanager/data_manager.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_writers.h"
#include "metadata/model/metadata_value.h"
#include "platform/system/eventlog.h"

using namespace AssetBit;

namespace {

constexpr std::uint64_t QELDATE_BIT = Bit(13), CAPTION_BIT = Bit(22), AUTHOR_BIT = Bit(23), DESCRIPTIVE = Bit(28);

constexpr bool IsMakerNoteTextTag(unsigned tag) { return tag >= 201 && tag <= 486; }
constexpr bool IsMediaTag(unsigned tag) { return tag >= 177 && tag <= 200; }
constexpr bool IsIptcTag(unsigned tag) { return tag >= 490 && tag <= 527; }
constexpr unsigned kCommentTag = 58, kExifDateTag = 88;

// Catalog fields of 0 to 54 that are kept as user fields like the file tags.
bool IsUserFieldCatalogTag(unsigned tag) {
    switch (tag) {
        case 0: case 1: case 2: case 3: case 15: case 16: case 26: case 28: case 29: case 35:
        case 37: case 38: case 39: case 40: case 41: case 42: case 43: case 44:
            return true;
        default: return false;
    }
}

int intOf(const MetadataValue& v) {
    int n = 0;
    (void)v.GetInt(&n);
    return n;
}
double doubleOf(const MetadataValue& v) {
    double d = 0;
    (void)v.GetDouble(&d);
    return d;
}
cat::CDBTimestamp dateOf(const MetadataValue& v) {
    std::int64_t t = 0;
    (void)v.GetInt64(&t);
    return t;
}
std::string textOf(const MetadataValue& v) {
    std::string s;
    (void)v.ToDisplayString(&s);
    return s;
}

// Fills a user-field value object from a typed value as the field's kind says.
void fillFieldValue(cat::CDBFieldValueBase& field, int kind, const MetadataValue& v) {
    switch (kind) {
        case cat::FV_INTEGER: static_cast<cat::CDBFieldValueInteger&>(field).SetValue(intOf(v)); break;
        case cat::FV_DOUBLE: static_cast<cat::CDBFieldValueDouble&>(field).SetValue(doubleOf(v)); break;
        case cat::FV_BOOLEAN: static_cast<cat::CDBFieldValueBoolean&>(field).SetValue(intOf(v)); break;
        case cat::FV_DATETIME: static_cast<cat::CDBFieldValueDateTime&>(field).SetValue(dateOf(v)); break;
        case cat::FV_STRING: static_cast<cat::CDBFieldValueString&>(field).SetValue(textOf(v)); break;
        case cat::FV_MEMO: static_cast<cat::CDBFieldValueMemo&>(field).SetValue(textOf(v)); break;
        case cat::FV_BINARY_MEMO: {
            const std::uint8_t* data = nullptr;
            std::size_t length = 0;
            (void)v.GetBinary(&data, &length);
            static_cast<cat::CDBFieldValueBinaryMemo&>(field).SetValue(data, static_cast<int>(length));
            break;
        }
        case cat::FV_SINGLE_LOOKUP: {
            LookupItemList items;
            (void)v.GetStringList(&items);
            static_cast<cat::CDBFieldValueSingleLookupList&>(field).SetValue(
                items.empty() ? 0 : static_cast<std::uint64_t>(items.front().id));
            break;
        }
        case cat::FV_MULTI_LOOKUP:
        case cat::FV_MULTI_STRING: {
            LookupItemList items;
            (void)v.GetStringList(&items);
            cat::CDBIDVector ids;
            for (const auto& item : items) ids.push_back(static_cast<std::int64_t>(item.id));
            static_cast<cat::CDBFieldValueMultiListBase&>(field).SetIDs(ids);
            break;
        }
        case cat::FV_RATIONAL: {
            std::int64_t n = 0, d = 0;
            (void)v.GetRationalValue(&n, &d);
            auto& r = static_cast<cat::CDBFieldValueRational&>(field);
            r.SetNumerator(static_cast<int>(n));
            if (d != 0) r.SetDenominator(static_cast<int>(d));
            break;
        }
        default: break;
    }
}

}  // namespace

bool CAsset::SetAuthor(const std::string& author, int mode, bool keepCatalogDate) {
    if (!setAnnotation(&CAssetRecord::AUTHOR, author, AUTHOR_BIT, mode, keepCatalogDate)) return false;
    m_pAssetRec->m_validFields &= ~DESCRIPTIVE;  // asked again
    return true;
}

bool CAsset::SetCaption(const std::string& caption, int mode, bool keepCatalogDate) {
    if (!setAnnotation(&CAssetRecord::CAPTION, caption, CAPTION_BIT, mode, keepCatalogDate)) return false;
    m_pAssetRec->m_validFields &= ~DESCRIPTIVE;  // asked again
    return true;
}

bool CAsset::SetQelDate(cat::CDBTimestamp date, int mode, bool keepCatalogDate) {
    return setAnnotation(&CAssetRecord::QELDATE, date, QELDATE_BIT, mode, keepCatalogDate);
}

bool CAsset::SetMetadataValue(unsigned tag, const MetadataValue* value, int mode, bool embedTagged,
                              bool keepCatalogDate) {
    if (!value) return false;
    const MetadataValue& v = *value;
    auto* handler =
        m_pDataManager ? dynamic_cast<CMetadataHandler*>(m_pDataManager->GetMetadataHandler()) : nullptr;
    MetadataField* field = handler ? handler->GetTagInfo(static_cast<METADATA_TAG>(tag)) : nullptr;

    // Makers'-note texts live in memory only; the record is not touched.
    if (IsMakerNoteTextTag(tag)) {
        if (!field || (field->GetKind() != cat::FV_STRING && field->GetKind() != cat::FV_MEMO)) return false;
        std::string text;
        if (!v.ToDisplayString(&text)) return false;
        if (!m_makerNoteTexts) m_makerNoteTexts = std::make_unique<std::map<int, std::string>>();
        (*m_makerNoteTexts)[static_cast<int>(tag)] = std::move(text);
        return true;
    }

    // Column tags.
    if ((tag <= 54 && !IsUserFieldCatalogTag(tag)) || tag == kExifDateTag) {
        const bool inPrivate = IsInPrivateFolder();
        switch (tag) {
            case 8: SetFileSize(doubleOf(v), mode); return true;
            case 10: case 11: case 12: {
                if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
                std::lock_guard<std::recursive_mutex> l(m_lock);
                cat::CDBTimestamp CAssetRecord::*member =
                    tag == 10 ? &CAssetRecord::FTMODIFIED : tag == 11 ? &CAssetRecord::FTCREATED : &CAssetRecord::FTACCESSED;
                m_pAssetRec.get()->*member = dateOf(v);
                m_pAssetRec->SetChanged(tag == 10 ? FTMODIFIED : tag == 11 ? FTCREATED : FTACCESSED);
                if (mode != WRITE_RECORD && !inPrivate) CommitRecord(false);
                return true;
            }
            case 13: SetReadOnly(intOf(v) != 0, mode); return true;
            case 14: SetHidden(intOf(v) != 0, mode); return true;
            case 17: (void)SetAuthor(textOf(v), mode, keepCatalogDate); return true;
            case 18: (void)SetQelDate(dateOf(v), mode, keepCatalogDate); return true;
            case 19: (void)SetCaption(textOf(v), mode, keepCatalogDate); return true;
            case 20: (void)SetNotes(textOf(v), mode, keepCatalogDate); return true;
            case 21: if (!inPrivate) (void)SetRating(intOf(v), mode, keepCatalogDate); return true;
            case 24: if (!inPrivate) (void)SetTagged(intOf(v) != 0, mode, embedTagged, keepCatalogDate); return true;
            case 25:
                if (mode == WRITE_RECORD) {
                    std::lock_guard<std::recursive_mutex> l(m_lock);
                    m_pAssetRec->RPP = textOf(v);
                    m_pAssetRec->SetChanged(RPP);
                }
                return true;
            case 27: case 30: case 33:
                sys::DebugOut("asset: tag %u skipped, develop settings and snapshots of an asset are not built yet\n",
                              tag);
                return false;
            case 31: if (!inPrivate) (void)SetLabel(textOf(v), mode, keepCatalogDate); return true;
            case 36: SetThumbnailRotated(intOf(v) != 0, mode); return true;
            case 45: {
                if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
                std::lock_guard<std::recursive_mutex> l(m_lock);
                const int bpp = intOf(v);
                if (bpp != m_pAssetRec->BPP) {
                    m_strImageInfoText.clear();
                    m_strUncompressedSizeText.clear();
                }
                m_pAssetRec->BPP = bpp;
                m_pAssetRec->SetChanged(BPP);
                if (mode != WRITE_RECORD && !inPrivate) WriteThrough();
                return true;
            }
            case 46: SetAttributes(intOf(v), mode); return true;
            case 47: SetHeight(intOf(v), mode); return true;
            case 48: SetPageCount(intOf(v), mode); return true;
            case 49: {
                // A value read from an asset carries the image-type list item,
                // whose key is the decoder format id; any other id is taken as
                // the format id itself.
                LookupItemList items;
                if (!v.GetStringList(&items) || items.empty()) return true;
                std::uint32_t formatId = static_cast<std::uint32_t>(items.front().id);
                const cat::CDBLookupListItemRec* item = nullptr;
                if (handler && handler->FindImageTypeItemByID(static_cast<std::int64_t>(items.front().id), &item) && item)
                    formatId = static_cast<std::uint32_t>(std::strtoul(item->KEY.c_str(), nullptr, 10));
                SetImageType(formatId, mode);
                return true;
            }
            case 50: SetWidth(intOf(v), mode); return true;
            case kExifDateTag: return SetExifDate(dateOf(v), mode);
            default: return true;  // derived or read-only values
        }
    }

    // User fields.
    if (!field) return false;
    const int kind = field->GetKind();
    std::lock_guard<std::recursive_mutex> l(m_lock);
    int written = 1;
    if (mode == WRITE_FILE_AND_CATALOG && tag > 54) {
        if (IsMediaTag(tag)) return false;
        if (tag == kCommentTag) {
            sys::DebugOut("asset: writing the file comment skipped, the metadata model has no comment item\n");
            return false;
        }
        std::string path;
        GetFullPath(path);
        const int t = static_cast<int>(tag);
        written = IsIptcTag(tag) ? WriteIptcFieldsToFile(path, &t, &v, 1, handler)
                                 : WriteExifFieldsToFile(path, &t, &v, 1, handler);
        if (!written) return false;
    }
    if (!m_pAssetRec->FieldValues) m_pAssetRec->FieldValues = std::make_shared<cat::CDBFieldValueRecMap>();
    cat::CDBFieldValueRecMap& map = *m_pAssetRec->FieldValues;
    const std::int64_t id = field->GetFieldSetFieldID();
    cat::CDBFieldValueBase* slot = map.Find(id);
    if (slot && slot->GetType() != kind) {
        map.Remove(id);
        slot = nullptr;
    }
    if (!slot) slot = cat::CreateFieldValue(kind, static_cast<std::uint64_t>(id), map, true);
    if (!slot) return false;
    fillFieldValue(*slot, kind, v);
    if (mode != WRITE_RECORD && !IsInPrivateFolder() && m_pAssetRec->ASSET_ID) (void)WriteBack(false, false);
    return written != 0;
}
