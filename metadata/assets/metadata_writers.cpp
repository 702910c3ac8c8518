#include "metadata/assets/metadata_writers.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "metadata/assets/asset.h"
#include "metadata/assets/assigned_item_tree.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/model/metadata_file.h"
#include "plugins/plugin_manager.h"
#include "metadata/assets/tag_correspondence.h"
#include "platform/system/time.h"

namespace {

// The TIFF type an item of a writable EXIF tag is made with; 0 for a tag
// that is never written.
std::uint16_t writableExifType(int exifTag) {
    switch (exifTag) {
        case 270: case 271: case 272: case 306: case 315: case 33432: case 36867: case 36868: case 45057: case 45059:
            return 2;
        case 37510: return 7;
        case 40962: case 40963: return 4;
        case 45058: case 45060: return 5;
        default: return 0;
    }
}

bool fileTimeOf(const MetadataValue& value, sys::SYSTEMTIME* st, bool* zero) {
    sys::FILETIME ft{};
    if (!value.GetFileTime(&ft)) return false;
    *zero = ft.dwHighDateTime == 0 && ft.dwLowDateTime == 0;
    return *zero || sys::FileTimeToSystemTime(&ft, st);
}

// A value's text as the writers store it.
bool textOf(const MetadataValue& value, int kind, std::string* out) {
    out->clear();
    switch (kind) {
        case MFT_INT: {
            std::int64_t v = 0;
            if (!value.IsSet()) return true;
            if (!value.GetInt64(&v)) return false;
            *out = std::to_string(v);
            return true;
        }
        case MFT_REAL: {
            double d = 0;
            if (!value.IsSet()) return true;
            if (!value.GetDouble(&d)) return false;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            *out = buf;
            return true;
        }
        default:
            if (value.IsSet()) (void)value.ToDisplayString(out);
            return true;
    }
}

}  // namespace

int BuildExifItemsFromFields(const int* tags, const MetadataValue* values, int count, CMetadataHandler* handler,
                             ExifMetadata* table) {
    if (!table || !handler) return 0;
    for (int i = 0; i < count; ++i) {
        const int tag = tags[i];
        if (tag < 59 || tag > 486 || (tag >= 177 && tag <= 200)) continue;
        const MetadataField* field = handler->GetTagInfo(tag);
        if (!field) continue;
        const int exifTag = field->GetSourceKey();
        const std::uint16_t type = writableExifType(exifTag);
        if (!type) continue;
        std::string text;
        switch (field->GetKind()) {
            case MFT_INT: case MFT_REAL: case MFT_TEXT: case MFT_LONGTEXT:
                if (!textOf(values[i], field->GetKind(), &text)) return 0;
                break;
            case MFT_DATE: {
                sys::SYSTEMTIME st{};
                bool zero = true;
                if (!fileTimeOf(values[i], &st, &zero)) return 0;
                if (!zero) {
                    char buf[51];
                    std::snprintf(buf, sizeof buf, "%04hu:%02hu:%02hu %02hu:%02hu:%02hu", st.wYear, st.wMonth,
                                  st.wDay, st.wHour, st.wMinute, st.wSecond);
                    text = buf;
                }
                break;
            }
            case MFT_LOOKUP: {
                LookupItemList items;
                if (values[i].GetStringList(&items) && !items.empty()) text = items.front().key;
                break;
            }
            default: break;
        }
        auto item = std::make_unique<ExifMetadataItem>(static_cast<std::uint16_t>(exifTag), type);
        if (!item->SetFromText(text)) return 0;
        table->Add(std::move(item));
    }
    return 1;
}

int BuildIptcDateTime(const MetadataValue& value, IptcDateTimePair& pair, IptcMetadata* table) {
    int tag = -1;
    if (!table || !value.GetTag(&tag) || (tag != 497 && tag != 499)) return 0;
    if (!pair.date) {
        pair.date = new IptcMetadataItem(IptcKey(2, tag == 497 ? 30 : 55));
        table->Append(pair.date);
    }
    if (!pair.time) {
        pair.time = new IptcMetadataItem(IptcKey(2, tag == 497 ? 35 : 60));
        table->Append(pair.time);
    }
    sys::SYSTEMTIME st{};
    bool zero = true;
    if (!fileTimeOf(value, &st, &zero)) return 0;
    if (zero) return 1;
    return pair.date->SetDate(st.wYear, st.wMonth, st.wDay) && pair.time->SetTime(st.wHour, st.wMinute, st.wSecond, 0)
               ? 1
               : 0;
}

int BuildIptcItemsFromFields(const int* tags, const MetadataValue* values, int count, CMetadataHandler* handler,
                             IptcMetadata* table) {
    if (!table || !handler) return 0;
    IptcDateTimePair release, created;
    for (int i = 0; i < count; ++i) {
        const int tag = tags[i];
        if (tag == 497 || tag == 499) {
            if (!BuildIptcDateTime(values[i], tag == 497 ? release : created, table)) return 0;
            continue;
        }
        const MetadataField* field = handler->GetTagInfo(tag);
        if (!field || field->GetSourceKey() == 0) return 0;
        auto dataset = std::make_unique<IptcMetadataItem>(static_cast<std::uint32_t>(field->GetSourceKey()));
        switch (field->GetKind()) {
            case MFT_TEXT: case MFT_LONGTEXT: {
                std::string text;
                (void)textOf(values[i], field->GetKind(), &text);
                dataset->SetText(text);
                break;
            }
            case MFT_LOOKUP: {
                LookupItemList items;
                if (values[i].GetStringList(&items) && !items.empty()) dataset->SetText(items.front().key);
                break;
            }
            case MFT_LOOKUP_MULTI: case MFT_TEXT_LIST: {
                LookupItemList items;
                std::vector<std::string> texts;
                if (values[i].GetStringList(&items))
                    for (const CDBLookupListItemRec& item : items) texts.push_back(item.value);
                dataset->SetTextList(std::move(texts));
                break;
            }
            default: return 0;
        }
        table->Append(dataset.release());
    }
    return 1;
}

// ---- into files -----------------------------------------------------------------------------

bool FormatTakesMetadataKind(const std::string& path, CMetadataHandler* handler, const sys::GUID& kind) {
    if (!handler) return false;
    const std::string ext = std::filesystem::path(path).extension().string();
    const std::uint32_t formatId = ext.size() > 1 ? PlugInManager().GetFormatIdFromExtension(ext.substr(1)) : 0;
    const sys::GUID* kinds = nullptr;
    int count = 0;
    if (formatId > 1 && handler->GetSupportedMetadataTypes(formatId, &kinds, &count) && count > 0)
        return handler->IsMetadataTypeSupported(formatId, kind) != 0;
    return CanWriteMetadataInto(path);
}

namespace {

// The file's list with the tables merged in, written back whole (the file
// is replaced only when the new one is complete).
bool rewrite(const std::string& path, const ExifMetadata* exif, const IptcMetadata* iptc) {
    MetadataListPtr current(ReadMetadataFromFile(path, false));
    MetadataListPtr merged(MergeMetadataForRewrite(current.get(), exif, iptc, nullptr));
    return merged && WriteMetadataListToFile(path, merged.get());
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

int WriteExifFieldsToFile(const std::string& path, const int* tags, const MetadataValue* values, int count,
                          CMetadataHandler* handler) {
    if (!exists(path) || !FormatTakesMetadataKind(path, handler, kAssetMetadataKinds[1])) return 0;
    ExifMetadata table;
    if (!BuildExifItemsFromFields(tags, values, count, handler, &table)) return 0;
    if (table.GetCount() == 0) return 1;
    return rewrite(path, &table, nullptr) ? 1 : 0;
}

int WriteIptcFieldsToFile(const std::string& path, const int* tags, const MetadataValue* values, int count,
                          CMetadataHandler* handler) {
    if (!exists(path) || !FormatTakesMetadataKind(path, handler, kAssetMetadataKinds[3])) return 0;
    IptcMetadata table;
    if (!BuildIptcItemsFromFields(tags, values, count, handler, &table)) return 0;
    if (table.GetCount() == 0) return 1;
    return rewrite(path, nullptr, &table) ? 1 : 0;
}

int WriteIptcAndExifFieldsToFile(const std::string& path, const int* iptcTags, const MetadataValue* iptcValues,
                                 int iptcCount, const int* exifTags, const MetadataValue* exifValues, int exifCount,
                                 CMetadataHandler* handler) {
    if (!exists(path)) return 0;
    IptcMetadata iptc;
    ExifMetadata exif;
    if (iptcCount > 0 && (!FormatTakesMetadataKind(path, handler, kAssetMetadataKinds[3]) ||
                          !BuildIptcItemsFromFields(iptcTags, iptcValues, iptcCount, handler, &iptc)))
        return 0;
    if (exifCount > 0 && (!FormatTakesMetadataKind(path, handler, kAssetMetadataKinds[1]) ||
                          !BuildExifItemsFromFields(exifTags, exifValues, exifCount, handler, &exif)))
        return 0;
    if (iptc.GetCount() == 0 && exif.GetCount() == 0) return 1;
    return rewrite(path, exif.GetCount() ? &exif : nullptr, iptc.GetCount() ? &iptc : nullptr) ? 1 : 0;
}

int RemoveMetadataKindsFromFile(const std::string& path, bool first, bool second, bool third) {
    if (!first && !second && !third) return 0;
    if (!exists(path)) return 0;
    unsigned mask = 15;
    if (!first) mask &= ~3u;
    if (!second) mask &= ~4u;
    if (!third) mask &= ~8u;
    MetadataListPtr current(ReadMetadataFromFile(path, false));
    MetadataListPtr stripped(StripMetadataKinds(current.get(), mask));
    return stripped && WriteMetadataListToFile(path, stripped.get()) ? 1 : 0;
}

int RemoveExifTagsFromFile(const std::string& path, const int* tags, int count, CMetadataHandler* handler) {
    if (!exists(path) || !handler) return 0;
    ExifMetadata table;
    for (int i = 0; i < count; ++i) {
        const int tag = tags[i];
        if (tag < 59 || tag > 486 || (tag >= 177 && tag <= 200)) continue;
        const MetadataField* field = handler->GetTagInfo(tag);
        if (!field || field->GetSourceKey() == 0) continue;
        // An item without values takes its tag out of the file.
        table.Add(std::make_unique<ExifMetadataItem>(static_cast<std::uint16_t>(field->GetSourceKey()), 7));
    }
    if (table.GetCount() == 0) return 0;
    return rewrite(path, &table, nullptr) ? 1 : 0;
}

// ---- the program's own XMP properties ---------------------------------------------------

namespace {

// The own key of a catalog tag, or 0.
std::uint32_t ownKeyOf(int tag) {
    for (const TagCorrespondence& row : OwnCorrespondenceRows())
        if (row.catalogTag == tag) return row.sourceKey;
    return 0;
}

// Names of the assigned items of a keyword, category or collection value.
bool assignedNames(const MetadataValue& value, int tag, CMetadataHandler* handler, QelMetadataItem* item) {
    const AssignedItemId* ids = nullptr;
    std::size_t n = 0;
    AssignedItemTree tree(handler->GetDataManager());
    if (tag == 22) {
        if (value.GetKeywordIDs(&ids, &n) && ids && !tree.BuildKeywords(ids, n)) return false;
        std::vector<std::string> paths;
        tree.GetKeywordPaths(paths);
        item->SetValues(std::move(paths));
        return true;
    }
    std::string xml;
    if (tag == 23) {
        if (value.GetCategoryIDs(&ids, &n) && ids && !tree.BuildCategories(ids, n)) return false;
        if (!tree.GetCategoriesXml(xml)) return false;
    } else {
        if (value.GetCollectionIDs(&ids, &n) && ids && !tree.BuildCollections(ids, n)) return false;
        if (!tree.GetCollectionsXml(xml)) return false;
    }
    item->SetText(xml);
    return true;
}

bool setOwnItem(QelMetadataItem* item, int tag, const MetadataValue& value, const MetadataField& field,
                CMetadataHandler* handler) {
    int kind = field.GetKind();
    std::string text;
    switch (kind) {
        case MFT_INT2: {
            std::int64_t v = 0;
            if (value.IsSet() && !value.GetInt64(&v)) return false;
            item->SetText(std::to_string(v));
            return true;
        }
        case MFT_DATE: {
            sys::SYSTEMTIME st{};
            bool zero = true;
            if (!fileTimeOf(value, &st, &zero)) return false;
            if (!zero) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%04hu-%02hu-%02huT%02hu:%02hu:%02hu.%03hu", st.wYear, st.wMonth,
                              st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
                text = buf;
            }
            item->SetText(text);
            return true;
        }
        case MFT_TEXT:
            if (tag == 23 || tag == 32) return assignedNames(value, tag, handler, item);
            if (tag == 34) {
                (void)textOf(value, MFT_TEXT, &text);
                item->SetText(text);
                return true;
            }
            [[fallthrough]];
        case MFT_LONGTEXT:
            if (tag == 33) {
                const std::vector<std::string>* texts = value.GetTextList();
                item->SetValues(texts ? *texts : std::vector<std::string>());
                return true;
            }
            [[fallthrough]];
        case MFT_INT:
            if (tag == 21) {
                int rating = 0;
                if (value.IsSet() && !value.GetInt(&rating)) return false;
                item->SetText(std::to_string(rating));
                return true;
            }
            if (!textOf(value, kind == MFT_INT ? MFT_INT : MFT_TEXT, &text)) return false;
            item->SetText(text);
            return true;
        case MFT_TEXT_LIST: {
            if (tag == 22) return assignedNames(value, tag, handler, item);
            LookupItemList items;
            std::vector<std::string> texts;
            if (value.GetStringList(&items))
                for (const CDBLookupListItemRec& i : items) texts.push_back(i.value);
            item->SetValues(std::move(texts));
            return true;
        }
        default: return false;
    }
}

bool readOnly(const std::string& path) {
    const sys::DWORD a = sys::GetFileAttributes(path);
    return a != sys::INVALID_FILE_ATTRIBUTES && (a & sys::FILE_ATTRIBUTE_READONLY);
}

}  // namespace

int WriteQelMetadataToFile(const std::string& path, const int* tags, const MetadataValue* values, int count,
                           CMetadataHandler* handler, bool sidecarAllowed, bool refuse, int* code, bool sidecarOnly) {
    *code = QELWRITE_OK;
    if (refuse) {
        *code = QELWRITE_REFUSED;
        return 0;
    }
    if (!handler) {
        *code = QELWRITE_FAILED;
        return 0;
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const std::string ext = std::filesystem::path(path).extension().string();
    const std::uint32_t formatId = ext.size() > 1 ? PlugInManager().GetFormatIdFromExtension(ext.substr(1)) : 0;
    bool toSidecar = true;
    std::shared_ptr<QelMetadata> table = std::make_shared<QelMetadata>();
    if (!sidecarOnly) {
        // A format is known by its decoder, or by the metadata model writing it.
        if (exists && (formatId > 1 || CanWriteMetadataInto(path))) {
            const bool takesOwn = FormatTakesMetadataKind(path, handler, kAssetMetadataKinds[4]);
            if (!takesOwn && !sidecarAllowed) {
                *code = QELWRITE_NO_SIDECAR;
                return 0;
            }
            MetadataListPtr current(ReadMetadataFromFile(path, false));
            if (std::shared_ptr<QelMetadata> embedded = GetQelTable(current.get()))
                table = std::make_shared<QelMetadata>(*embedded);
            toSidecar = !takesOwn;
        } else if (!exists) {
            *code = QELWRITE_NO_FILE;
            return 0;
        } else if (!sidecarAllowed) {
            *code = QELWRITE_NO_SIDECAR;
            return 0;
        }
    }
    for (int i = 0; i < count; ++i) {
        const int tag = tags[i];
        if (tag == 26 || tag == 44) continue;
        std::uint32_t key = ownKeyOf(tag);
        const MetadataField* field = handler->GetTagInfo(tag);
        if (!field) {
            *code = QELWRITE_FAILED;
            return 0;
        }
        if (!key) key = static_cast<std::uint32_t>(field->GetSourceKey());
        if (!key) {
            *code = QELWRITE_FAILED;
            return 0;
        }
        QelMetadataItem item(key);
        if (!setOwnItem(&item, tag, values[i], *field, handler)) {
            *code = QELWRITE_FAILED;
            return 0;
        }
        table->Set(item);
    }
    MetadataListPtr list(new CMetadataList);
    MetadataItemPtr own(new CQelMetadataItem(table));
    list->AddItem(own.get());
    bool written = false;
    if (toSidecar) {
        written = WriteSidecarMetadata(path, list.get());
    } else {
        MetadataListPtr current(ReadMetadataFromFile(path, false));
        MetadataListPtr merged(MergeMetadataForRewrite(current.get(), nullptr, nullptr, table.get()));
        written = WriteMetadataListToFile(path, merged ? merged.get() : list.get());
    }
    if (written) return 1;
    *code = QELWRITE_FAILED;
    if (toSidecar) {
        const std::filesystem::path sidecar = GetSidecarPath(path);
        if (!sidecar.empty() && readOnly(sidecar.string())) *code = QELWRITE_SIDECAR_READ_ONLY;
    } else if (readOnly(path)) {
        *code = QELWRITE_FILE_READ_ONLY;
    }
    return 0;
}
