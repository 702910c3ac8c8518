#include "metadata/model/metadata_file.h"

#include "metadata/model/exiv2_bridge.h"
#include "metadata/model/xmp_mapping.h"
#include "metadata/model/xmp_sync.h"
#include "platform/system/eventlog.h"
#include "platform/system/fs.h"
#include "platform/system/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

void AddTableItems(CMetadataList* list, Exiv2::Image& image) {
    // EXIF
    const Exiv2::ExifData& exifData = image.exifData();
    if (!exifData.empty()) {
        auto table = std::make_shared<ExifMetadata>();
        FillExifTable(*table, exifData);
        if (table->FindItem(kExifMakerNoteTag)) {
            try {
                Exiv2::Blob blob;
                Exiv2::ByteOrder bo = image.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : image.byteOrder();
                Exiv2::ExifParser::encode(blob, bo, exifData);
                table->SetRawBlock(std::vector<std::uint8_t>(blob.begin(), blob.end()));
            } catch (const std::exception& e) {
                mdmodel::LogFailure("makers' note block", e.what());
            }
        }
        if (table->GetCount() > 0) {
            MetadataItemPtr item(new CExifMetadataItem(table));
            list->AddItem(item.get());
            if (table->GetMakerNoteOffset() >= 0) {
                std::int32_t pos = static_cast<std::int32_t>(table->GetMakerNoteOffset());
                MetadataItemPtr posItem(new CBlobMetadataItem(MDK_MAKERNOTE_POS, &pos, sizeof pos));
                list->AddItem(posItem.get());
            }
        }
    }
    // IPTC
    const Exiv2::IptcData& iptcData = image.iptcData();
    if (!iptcData.empty()) {
        auto table = std::make_shared<IptcMetadata>();
        FillIptcTable(*table, iptcData);
        if (table->GetCount() > 0) {
            MetadataItemPtr item(new CIptcMetadataItem(table));
            list->AddItem(item.get());
        }
    }
    // XMP: the packet as it stands, and the own properties from it
    const std::string& packet = image.xmpPacket();
    if (!packet.empty()) {
        MetadataItemPtr item(new CStringMetadataItem(MDK_XMP, packet));
        list->AddItem(item.get());
        auto own = std::make_shared<QelMetadata>();
        if (ReadQelXmpProperties(packet, own.get(), 0) && !own->Empty()) {
            MetadataItemPtr ownItem(new CQelMetadataItem(own));
            list->AddItem(ownItem.get());
        }
    }
    // Colour profile
    if (image.iccProfileDefined()) {
        const Exiv2::DataBuf* icc = image.iccProfile();
        if (icc && icc->size_ > 0) {
            MetadataItemPtr item(new CBlobMetadataItem(MDK_ICC, icc->pData_, static_cast<std::size_t>(icc->size_)));
            list->AddItem(item.get());
        }
    }
}

void ReadImage(std::unique_ptr<Exiv2::Image> image, CMetadataList* list, const char* what) {
    if (!image.get()) {
        sys::DebugOut("metadata: %s: not an image exiv2 knows\n", what);
        return;
    }
    try {
        image->readMetadata();
    } catch (const std::exception& e) {
        // Whatever was read before the fault is kept.
        mdmodel::LogFailure(what, e.what());
    }
    try {
        AddTableItems(list, *image);
    } catch (const std::exception& e) {
        mdmodel::LogFailure(what, e.what());
    }
}

// Replaces the own item of a list by the merge of it and `sidecar`.
void MergeSidecarOwn(CMetadataList* list, const std::string& sidecar) {
    auto merged = std::make_shared<QelMetadata>();
    if (auto embedded = GetQelTable(list)) *merged = *embedded;
    if (!ReadQelXmpProperties(sidecar, merged.get(), 0)) return;
    if (merged->Empty()) return;
    list->RemoveItems(MDK_QEL);
    MetadataItemPtr item(new CQelMetadataItem(merged));
    list->AddItem(item.get());
}

std::string ListXmpPacket(const CMetadataList* list) {
    MetadataItemPtr item(list ? list->FindItem(MDK_XMP) : nullptr);
    if (!item || !item->GetData()) return {};
    std::string s(reinterpret_cast<const char*>(item->GetBytes()), item->GetDataLength());
    auto z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
}

bool ReadWholeFile(const fs::path& p, std::string* out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void ExifIntoExiv2(const ExifMetadata& table, Exiv2::ExifData& data) {
    std::set<std::uint16_t> tags;
    for (int i = 0; i < table.GetCount(); ++i) tags.insert(table.GetItem(i)->GetTag());
    for (auto it = data.begin(); it != data.end();) {
        std::uint16_t tag;
        if (ExifTagForKey(it->groupName(), it->tag(), &tag) && tag != kExifMakerNoteTag && !tags.count(tag))
            it = data.erase(it);
        else
            ++it;
    }
    for (int i = 0; i < table.GetCount(); ++i) {
        const ExifMetadataItem* item = table.GetItem(i);
        if (item->GetTag() == kExifMakerNoteTag || !item->HasValues()) continue;
        ExifKeyParts parts = ExifKeyForTag(item->GetTag());
        Exiv2::ExifKey key(parts.tag, parts.group);
        auto value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(item->GetType()));
        value->read(item->GetData(), static_cast<long>(item->GetLength()), Exiv2::littleEndian);
        auto pos = data.findKey(key);
        if (pos != data.end()) pos->setValue(value.get());
        else data.add(key, value.get());
    }
}

struct TempFile {
    fs::path path;
    ~TempFile() {
        if (!path.empty()) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
};

}  // namespace

void ExifTableToExiv2(const ExifMetadata& table, Exiv2::ExifData& data) { ExifIntoExiv2(table, data); }

CMetadataList* ReadMetadataFromFile(const fs::path& path, bool readSidecar) {
    auto* list = new CMetadataList;
    try {
        mdmodel::InitExiv2();
        RegisterXmpNamespaces();
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) ReadImage(Exiv2::ImageFactory::open(path.string()), list, path.c_str());
        else sys::DebugOut("metadata: %s: no such file\n", path.c_str());
    } catch (const std::exception& e) {
        mdmodel::LogFailure(path.c_str(), e.what());
    }
    if (readSidecar) {
        std::string sidecar = ReadSidecarXmp(path);
        if (!sidecar.empty()) MergeSidecarOwn(list, sidecar);
    }
    return list;
}

CMetadataList* ReadMetadataFromMemory(const void* data, std::size_t size) {
    auto* list = new CMetadataList;
    if (!data || size == 0 || size > 0x7FFFFFFF) return list;
    try {
        mdmodel::InitExiv2();
        RegisterXmpNamespaces();
        ReadImage(Exiv2::ImageFactory::open(static_cast<const Exiv2::byte*>(data), static_cast<long>(size)), list,
                  "memory image");
    } catch (const std::exception& e) {
        mdmodel::LogFailure("memory image", e.what());
    }
    return list;
}

fs::path GetSidecarPath(const fs::path& file) {
    std::string s = file.string();
    const std::string ext = sys::LowerCase(file.extension().string());
    if (ext == ".xmp") {
        // A sidecar is its own sidecar.
    } else if (IsRawExtension(file)) {
        // A raw file's sidecar takes the place of its extension, so that it
        // goes with the picture whatever converter wrote it.
        s = file.parent_path().empty() ? file.stem().string() : (file.parent_path() / file.stem()).string();
        s += ".xmp";
    } else {
        s += s.empty() || s.back() != '.' ? ".xmp" : "xmp";
    }
    if (sys::Utf16Length(s) > kMaxSidecarPath) return {};
    return fs::path(s);
}

std::string ReadSidecarXmp(const fs::path& file) {
    fs::path sidecar = GetSidecarPath(file);
    std::string text;
    if (sidecar.empty() || !ReadWholeFile(sidecar, &text)) return {};
    return text;
}

bool WriteSidecarMetadata(const fs::path& file, const CMetadataList* list) {
    fs::path sidecar = GetSidecarPath(file);
    if (sidecar.empty()) {
        sys::DebugOut("metadata: %s: sidecar path too long\n", file.c_str());
        return false;
    }
    std::string text;
    std::error_code ec;
    bool exists = fs::exists(sidecar, ec);
    if (exists && !ReadWholeFile(sidecar, &text)) return false;
    std::string packet = ListXmpPacket(list);
    if (!packet.empty()) {
        std::string merged;
        if (!MergeXmpPackets(text, packet, &merged)) {
            // An unreadable old sidecar is replaced rather than kept broken.
            if (!MergeXmpPackets(std::string(), packet, &merged)) return false;
        }
        text = merged;
    }
    auto exif = GetExifItemList(list);
    auto iptc = GetIptcTable(list);
    auto own = GetQelTable(list);
    if (!SyncTablesToXmp(exif.get(), iptc.get(), own.get(), true, &text)) {
        std::string fresh;
        if (!SyncTablesToXmp(exif.get(), iptc.get(), own.get(), true, &fresh)) return false;
        text = fresh;
    }
    if (IsXmpEmpty(text)) {
        if (!exists) return true;
        fs::permissions(sidecar, fs::perms::owner_write, fs::perm_options::add, ec);
        return fs::remove(sidecar, ec);
    }
    if (exists && ::access(sidecar.c_str(), W_OK) != 0) {
        sys::DebugOut("metadata: %s: sidecar is read-only\n", sidecar.c_str());
        return false;
    }
    return sys::AtomicWriteFile(sidecar, text);
}

bool IsRawExtension(const fs::path& file) {
    static const char* const kRaw[] = {"cr2", "cr3", "crw", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2", "raf",
                                       "dng", "pef", "srw", "3fr", "erf", "kdc", "dcr", "mrw", "x3f", "iiq", "rwl", "mef", "mos"};
    std::string ext = file.extension().string();
    if (ext.size() < 2) return false;
    ext = sys::LowerCase(ext.substr(1));
    return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* r) { return ext == r; });
}

bool CanWriteMetadataInto(const fs::path& file) {
    if (IsRawExtension(file)) return false;
    try {
        mdmodel::InitExiv2();
        auto image = Exiv2::ImageFactory::open(file.string());
        if (!image.get()) return false;
        return image->checkMode(Exiv2::mdExif) == Exiv2::amReadWrite && image->checkMode(Exiv2::mdXmp) == Exiv2::amReadWrite;
    } catch (const std::exception&) {
        return false;
    }
}

// Puts the list's EXIF, IPTC, XMP, own items and colour profile into an
// opened image whose metadata was read (exiv2 writes them afterwards).
static void ApplyListToImage(Exiv2::Image& image, const CMetadataList* list) {
    auto exif = GetExifItemList(list);
    auto iptc = GetIptcTable(list);
    auto own = GetQelTable(list);

    Exiv2::ExifData exifData = image.exifData();
    if (exif) ExifIntoExiv2(*exif, exifData);
    else exifData.clear();
    image.setExifData(exifData);

    Exiv2::IptcData iptcData;
    if (iptc) IptcTableToExiv2(*iptc, iptcData);
    image.setIptcData(iptcData);

    // XMP only when the list carries it (a packet or own properties);
    // it then mirrors the user-facing EXIF and the IPTC values.
    std::string packet = ListXmpPacket(list);
    bool wantXmp = !packet.empty() || (own && !own->Empty());
    if (wantXmp && !SyncTablesToXmp(exif.get(), iptc.get(), own.get(), false, &packet)) {
        packet.clear();
        SyncTablesToXmp(exif.get(), iptc.get(), own.get(), false, &packet);
    }
    image.clearXmpData();
    if (!wantXmp || IsXmpEmpty(packet)) {
        image.clearXmpPacket();
    } else {
        image.setXmpPacket(packet);
        image.writeXmpFromPacket(true);
    }
    MetadataItemPtr icc(list ? list->FindItem(MDK_ICC) : nullptr);
    if (icc && icc->GetData() && icc->GetDataLength() > 0) {
        Exiv2::DataBuf buf(icc->GetBytes(), static_cast<long>(icc->GetDataLength()));
        image.setIccProfile(buf, false);
    }
}

bool WriteMetadataListToFile(const fs::path& file, const CMetadataList* list, WriteTarget* wrote) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        sys::DebugOut("metadata: %s: no such file\n", file.c_str());
        return false;
    }
    if (!CanWriteMetadataInto(file)) {
        if (wrote) *wrote = WriteTarget::Sidecar;
        return WriteSidecarMetadata(file, list);
    }
    if (wrote) *wrote = WriteTarget::File;
    if (::access(file.c_str(), W_OK) != 0) {
        sys::DebugOut("metadata: %s: file is read-only\n", file.c_str());
        return false;
    }
    TempFile temp;
    {
        std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkstemp(name.data());
        if (fd < 0) return false;
        ::close(fd);
        temp.path = name.data();
    }
    if (!fs::copy_file(file, temp.path, fs::copy_options::overwrite_existing, ec)) return false;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) ::chmod(temp.path.c_str(), st.st_mode & 07777);
    try {
        mdmodel::InitExiv2();
        RegisterXmpNamespaces();
        auto image = Exiv2::ImageFactory::open(temp.path.string());
        if (!image.get()) return false;
        image->readMetadata();
        ApplyListToImage(*image, list);
        image->writeMetadata();
    } catch (const std::exception& e) {
        mdmodel::LogFailure(file.c_str(), e.what());
        return false;
    }
    if (::rename(temp.path.c_str(), file.c_str()) != 0) return false;
    temp.path.clear();
    return true;
}

void BuildStandardTables(const CMetadataList* list, bool sourceLacksNative, std::shared_ptr<ExifMetadata>* exifOut,
                         std::shared_ptr<IptcMetadata>* iptcOut, std::shared_ptr<QelMetadata>* ownOut,
                         bool includeOwnIptcRecord) {
    auto exif = std::make_shared<ExifMetadata>();
    auto iptc = std::make_shared<IptcMetadata>();
    auto own = std::make_shared<QelMetadata>();
    if (auto t = GetExifItemList(list)) *exif = *t;
    if (auto t = GetIptcTable(list)) *iptc = *t;
    if (auto t = GetQelTable(list)) *own = *t;
    std::string packet = ListXmpPacket(list);
    if (!packet.empty()) {
        // A source without native blocks takes everything from XMP; otherwise
        // XMP only completes what the native blocks lack.
        FillTablesFromXmp(packet, exif.get(), iptc.get(), includeOwnIptcRecord || sourceLacksNative);
        if (own->Empty()) ReadQelXmpProperties(packet, own.get(), 0);
    }
    if (exifOut) *exifOut = exif->GetCount() ? exif : nullptr;
    if (iptcOut) *iptcOut = iptc->GetCount() ? iptc : nullptr;
    if (ownOut) *ownOut = own->Empty() ? nullptr : own;
}

CMetadataList* MergeMetadataForTarget(const CMetadataList* list, const ExifMetadata* exif, const IptcMetadata* iptc,
                                      const QelMetadata* own, bool exifNative, bool iptcNative, bool xmpNative) {
    auto* out = new CMetadataList;
    if (list) {
        for (int i = 0; i < list->GetCount(); ++i) {
            MetadataItemPtr item(list->GetItem(i));
            const sys::GUID& k = *item->GetKind();
            if (k == MDK_EXIF || k == MDK_IPTC || k == MDK_XMP || k == MDK_QEL || k == MDK_MAKERNOTE_POS) continue;
            out->AddItem(item.get());
        }
    }
    if (exifNative && exif && exif->GetCount()) {
        MetadataItemPtr item(new CExifMetadataItem(std::make_shared<ExifMetadata>(*exif)));
        out->AddItem(item.get());
    }
    if (iptcNative && iptc && iptc->GetCount()) {
        MetadataItemPtr item(new CIptcMetadataItem(std::make_shared<IptcMetadata>(*iptc)));
        out->AddItem(item.get());
    }
    if (xmpNative) {
        std::string packet = ListXmpPacket(list);
        if (!SyncTablesToXmp(exifNative ? nullptr : exif, iptcNative ? nullptr : iptc, own, true, &packet)) packet.clear();
        if (exifNative && exif) SyncTablesToXmp(exif, nullptr, nullptr, false, &packet);
        if (!packet.empty() && !IsXmpEmpty(packet)) {
            MetadataItemPtr item(new CStringMetadataItem(MDK_XMP, packet));
            out->AddItem(item.get());
        }
    }
    if (own && !own->Empty()) {
        MetadataItemPtr item(new CQelMetadataItem(std::make_shared<QelMetadata>(*own)));
        out->AddItem(item.get());
    }
    if (out->GetCount() == 0) {
        out->Release();
        return nullptr;
    }
    return out;
}

CMetadataList* MergeMetadataForRewrite(const CMetadataList* list, const ExifMetadata* exif, const IptcMetadata* iptc,
                                       const QelMetadata* own) {
    auto* out = new CMetadataList;
    if (list) out->AppendList(*list);
    auto ownTable = std::make_shared<QelMetadata>();
    if (auto t = GetQelTable(list)) *ownTable = *t;
    bool ownChanged = false;
    std::vector<std::uint16_t> removedExif;
    if (exif && exif->GetCount()) {
        auto table = std::make_shared<ExifMetadata>();
        if (auto t = GetExifItemList(list)) *table = *t;
        for (int i = 0; i < exif->GetCount(); ++i) {
            const ExifMetadataItem* item = exif->GetItem(i);
            if (item->HasValues()) {
                table->Add(new ExifMetadataItem(*item));
                continue;
            }
            table->Remove(item->GetTag());
            removedExif.push_back(item->GetTag());
            if (item->GetTag() == 45058 || item->GetTag() == 45060) {
                ownTable->Set(QelMetadataItem(item->GetTag() == 45058 ? QMK_GPS_LATITUDE_EXIST : QMK_GPS_LONGITUDE_EXIST, "0"));
                ownChanged = true;
            }
        }
        // A block made afresh from the merged items (keeping the makers' note).
        table->SetRawBlock(table->Serialize());
        out->RemoveItems(MDK_EXIF);
        MetadataItemPtr item(new CExifMetadataItem(table));
        out->AddItem(item.get());
    }
    // A tag taken out of the EXIF block leaves its XMP copy behind no more.
    const std::string packet = removedExif.empty() ? std::string() : ListXmpPacket(list);
    std::string cleaned;
    if (!packet.empty() && RemoveExifMirrorsFromXmp(packet, removedExif, &cleaned)) {
        out->RemoveItems(MDK_XMP);
        MetadataItemPtr item(new CStringMetadataItem(MDK_XMP, cleaned));
        out->AddItem(item.get());
    }
    if (iptc && iptc->GetCount()) {
        auto table = std::make_shared<IptcMetadata>();
        if (auto t = GetIptcTable(list)) *table = *t;
        for (int i = 0; i < iptc->GetCount(); ++i) {
            const IptcMetadataItem* item = iptc->GetItem(i);
            if (item->GetValueCount()) table->Add(new IptcMetadataItem(*item));
            else table->Remove(item->GetKey());
        }
        out->RemoveItems(MDK_IPTC);
        MetadataItemPtr item(new CIptcMetadataItem(table));
        out->AddItem(item.get());
    }
    if (own) {
        for (int i = 0; i < own->GetCount(); ++i) ownTable->Set(*own->GetItem(i));
        ownChanged = ownChanged || own->GetCount() > 0;
    }
    if (ownChanged) {
        out->RemoveItems(MDK_QEL);
        MetadataItemPtr item(new CQelMetadataItem(ownTable));
        out->AddItem(item.get());
    }
    return out;
}

CMetadataList* StripMetadataKinds(const CMetadataList* list, unsigned mask) {
    auto* out = new CMetadataList;
    if (!list) return out;
    for (int i = 0; i < list->GetCount(); ++i) {
        MetadataItemPtr item(list->GetItem(i));
        const sys::GUID& k = *item->GetKind();
        if ((mask & kStripExif) && (k == MDK_EXIF || k == MDK_MAKERNOTE_POS)) continue;
        if ((mask & kStripIptc) && k == MDK_IPTC) continue;
        if ((mask & kStripXmp) && (k == MDK_XMP || k == MDK_QEL)) continue;
        if ((mask & kStripColorProfile) && k == MDK_ICC) continue;
        out->AddItem(item.get());
    }
    return out;
}

ExifMetadata* PrepareSaveExif(const CMetadataList* list, const ExifMetadata* pageExif, ExifMetadata* block,
                              bool rotateSwitch, bool rawSwitch) {
    if (!list || !(rotateSwitch || rawSwitch) || !pageExif) return block;
    const ExifMetadataItem* orientation = pageExif->FindItem(274);
    if (!orientation) return block;
    auto* item = new ExifMetadataItem(274, orientation->GetType());
    item->SetShort(1);
    ExifMetadata* out = block ? block : new ExifMetadata;
    out->Add(item);
    return out;
}

bool WriteMetadataListToMemory(std::vector<std::uint8_t>* bytes, const CMetadataList* list) {
    if (!bytes || bytes->empty()) return false;
    try {
        mdmodel::InitExiv2();
        RegisterXmpNamespaces();
        auto image = Exiv2::ImageFactory::open(bytes->data(), static_cast<long>(bytes->size()));
        if (!image.get() || image->checkMode(Exiv2::mdExif) != Exiv2::amReadWrite) return false;
        image->readMetadata();
        ApplyListToImage(*image, list);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) return false;
        std::vector<std::uint8_t> out(io.size());
        io.seek(0, Exiv2::BasicIo::beg);
        const long read = out.empty() ? 0 : io.read(out.data(), static_cast<long>(out.size()));
        io.close();
        if (read != static_cast<long>(out.size())) return false;
        *bytes = std::move(out);
        return true;
    } catch (const std::exception& e) {
        mdmodel::LogFailure("memory image", e.what());
        return false;
    }
}
