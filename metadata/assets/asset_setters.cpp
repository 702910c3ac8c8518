// The asset's field setters: a value goes into the record (valid and
// changed), and by the write mode first into the file and then through to
// the catalog. Annotations note that the file is behind the catalog and
// register a file the catalog does not know yet.
#include <strings.h>

#include <cmath>

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/data_manager.h"
#include "metadata/assets/asset.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/assets/metadata_writers.h"
#include "platform/system/eventlog.h"
#include "platform/system/time.h"

using namespace AssetBit;

namespace {

constexpr std::uint64_t ISTHMBROT = Bit(36), NOTES = Bit(24), LABEL = Bit(44), RATING = Bit(25), TAGGED = Bit(32),
                        RAWDATE = Bit(33), ISORPHAN = Bit(49), RSVDBOOL1 = Bit(57), LMTFACESCN = Bit(51),
                        DESCRIPTIVE = Bit(28), QELDBUPOFF = Bit(37), FACEEBDPD = Bit(52), EXIFDATE = Bit(14),
                        QELDBLMT = Bit(42), GEOLUNDONE = Bit(47), HASQELDBSC = Bit(38), HASEXIFSCN = Bit(26);
constexpr int kOpticalDrive = 5;

cat::CDBTimestamp nowUtc() {
    sys::FILETIME ft{};
    sys::GetSystemTimeAsFileTime(&ft);
    return static_cast<cat::CDBTimestamp>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

}  // namespace

void CAsset::CommitRecord(bool registerIfMissing) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    CAssetRecord& r = *m_pAssetRec;
    if (registerIfMissing && r.ASSET_ID == 0 && !IsInPrivateFolder()) {
        if (m_isShortcut == kTriUnknown) {
            const std::size_t dot = r.NAME.find_last_of('.');
            const std::string ext = dot == std::string::npos ? std::string() : r.NAME.substr(dot);
            m_isShortcut =
                strcasecmp(ext.c_str(), ".lnk") == 0 || strcasecmp(ext.c_str(), ".url") == 0 ? kTriYes : kTriNo;
        }
        cat::CCatalogAccess* gateway = m_pDataManager ? m_pDataManager->GetCatalogAccess() : nullptr;
        if (m_isShortcut != kTriYes && gateway && m_parentEntry) {
            if (r.FOLDER_ID == 0) {
                std::int64_t folderId = 0;
                if (m_parentEntry->GetFolderID(folderId, 1) && folderId) {
                    r.FOLDER_ID = folderId;
                    r.SetChanged(FOLDER_ID);
                }
            }
            if (r.FOLDER_ID != 0) {
                int found = 0;
                std::int64_t id = 0;
                gateway->GetAssetID(r.FOLDER_ID, r.NAME, &id, &found);
                if (found && id) {
                    r.ASSET_ID = id;
                } else if (EnsureFileTypeId() != 0) {
                    if (!r.IsValid(IMAGE_TYPE)) (void)ReadImageInfo();
                    (void)WriteBack(true, false);
                }
                if (r.ASSET_ID && !r.IsValid(LMTSCNCMPL)) (void)FetchFields(LMTSCNCMPL);
            }
        }
    }
    if (r.ASSET_ID != 0) WriteThrough();
}

void CAsset::FlagEmbedPending() {
    if (IsSidecarFile() || !m_parentEntry) return;
    if (m_parentEntry->IsOnPhotoDisc(0) || m_parentEntry->IsInArchive(0) || m_parentEntry->IsInDeviceFolder(0) ||
        m_parentEntry->GetDriveType(0) == kOpticalDrive)
        return;
    m_pAssetRec->QELDBUPOFF = 1;
    m_pAssetRec->SetChanged(QELDBUPOFF);
}

void CAsset::TouchCatalogDataDate() {
    m_pAssetRec->QELDBLMT = nowUtc();
    m_pAssetRec->SetChanged(QELDBLMT);
}

void CAsset::SetEmbedPending(bool pending) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (pending) {
        FlagEmbedPending();
    } else {
        m_pAssetRec->QELDBUPOFF = kTriNo;
        m_pAssetRec->SetChanged(QELDBUPOFF);
    }
    WriteThrough();
}

void CAsset::SetFaceEmbedPending(bool pending) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (!pending) {
        m_pAssetRec->FACEEBDPD = kTriNo;
        m_pAssetRec->SetChanged(FACEEBDPD);
    } else {
        // The same conditions as the metadata flag.
        const int before = m_pAssetRec->QELDBUPOFF;
        const std::uint64_t valid = m_pAssetRec->m_validFields, changed = m_pAssetRec->m_changedFields;
        FlagEmbedPending();
        const bool flagged = m_pAssetRec->QELDBUPOFF == 1 && (m_pAssetRec->m_changedFields & QELDBUPOFF);
        m_pAssetRec->QELDBUPOFF = before;
        m_pAssetRec->m_validFields = valid;
        m_pAssetRec->m_changedFields = changed;
        if (flagged) {
            m_pAssetRec->FACEEBDPD = 1;
            m_pAssetRec->SetChanged(FACEEBDPD);
        }
    }
    WriteThrough();
}

// The user-annotation rule: a changed value the caller does not keep out of
// the catalog's data date puts the file behind the catalog.
bool CAsset::annotate(bool differs, bool keepCatalogDate) {
    if (!keepCatalogDate && differs) {
        FlagEmbedPending();
        TouchCatalogDataDate();
    }
    return true;
}

// After an annotation: the record reaches the catalog (a file it does not
// know joins it) and the descriptive-text flag is asked again.
template <class T>
bool CAsset::setAnnotation(T cat::CDBAssetRec::*member, const T& value, std::uint64_t bit, int mode,
                           bool keepCatalogDate) {
    if (IsInPrivateFolder()) return false;
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
    annotate(value != (*m_pAssetRec).*member, keepCatalogDate);
    (*m_pAssetRec).*member = value;
    m_pAssetRec->SetChanged(bit);
    annotated(mode);
    return true;
}
template bool CAsset::setAnnotation(std::string cat::CDBAssetRec::*, const std::string&, std::uint64_t, int, bool);
template bool CAsset::setAnnotation(cat::CDBTimestamp cat::CDBAssetRec::*, const cat::CDBTimestamp&, std::uint64_t,
                                    int, bool);

void CAsset::annotated(int mode) {
    if (mode == WRITE_RECORD) return;
    CommitRecord(true);
    m_pAssetRec->m_validFields &= ~DESCRIPTIVE;
}

bool CAsset::SetRating(int rating, int mode, bool keepCatalogDate) {
    return setAnnotation(&CAssetRecord::RATING, rating, RATING, mode, keepCatalogDate);
}

bool CAsset::SetLabel(const std::string& label, int mode, bool keepCatalogDate) {
    return setAnnotation(&CAssetRecord::LABEL, label, LABEL, mode, keepCatalogDate);
}

bool CAsset::SetTagged(bool tagged, int mode, bool embedTagged, bool keepCatalogDate) {
    if (IsInPrivateFolder()) return false;
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
    if (embedTagged) annotate(tagged != (m_pAssetRec->TAGGED == 1), keepCatalogDate);
    m_pAssetRec->TAGGED = tagged ? kTriYes : kTriNo;
    m_pAssetRec->SetChanged(TAGGED);
    annotated(mode);
    return true;
}

bool CAsset::SetNotes(const std::string& notes, int mode, bool keepCatalogDate) {
    if (IsInPrivateFolder()) return false;
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
    annotate(notes != m_pAssetRec->NOTES, keepCatalogDate);
    m_pAssetRec->NOTES = notes;
    m_pAssetRec->SetChanged(NOTES);
    // Notes never add an unknown file to the catalog.
    if (mode != WRITE_RECORD) WriteThrough();
    m_pAssetRec->m_validFields &= ~DESCRIPTIVE;
    return true;
}

template <class T>
void CAsset::setPlain(T cat::CDBAssetRec::*member, T value, std::uint64_t bit, int mode, bool always) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (!always && (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD)) return;
    (*m_pAssetRec).*member = value;
    m_pAssetRec->SetChanged(bit);
    if (mode == WRITE_FILE_AND_CATALOG || mode == WRITE_CATALOG) {
        if (!IsInPrivateFolder()) WriteThrough();
    }
}

bool CAsset::SetExifDate(cat::CDBTimestamp date, int mode) {
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return false;
    if (mode == WRITE_FILE_AND_CATALOG) {
        auto* handler = m_pDataManager ? dynamic_cast<CMetadataHandler*>(m_pDataManager->GetMetadataHandler()) : nullptr;
        if (!handler || !handler->GetTagInfo(88)) return false;
        const sys::FILETIME ft{static_cast<sys::DWORD>(date & 0xFFFFFFFFu), static_cast<sys::DWORD>(date >> 32)};
        const MetadataValue value(handler->GetTagInfo(88), ft);
        const int tag = 88;
        std::string path;
        GetFullPath(path);
        if (!WriteExifFieldsToFile(path, &tag, &value, 1, handler)) return false;
    }
    setPlain(&CAssetRecord::EXIFDATE, date, EXIFDATE, mode);
    return true;
}

void CAsset::SetModifiedTime(cat::CDBTimestamp t, int mode) { setPlain(&CAssetRecord::FTMODIFIED, t, FTMODIFIED, mode); }
void CAsset::SetCreatedTime(cat::CDBTimestamp t, int mode) { setPlain(&CAssetRecord::FTCREATED, t, FTCREATED, mode); }
void CAsset::SetAccessedTime(cat::CDBTimestamp t, int mode) {
    setPlain(&CAssetRecord::FTACCESSED, t, FTACCESSED, mode);
}

void CAsset::SetLastWriteUtc(const sys::FILETIME& time) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->m_lastWriteUtc = time;
}

void CAsset::SetFileSize(double bytes, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const double held = static_cast<double>(m_pAssetRec->SIZE);
    if (std::isnan(bytes) || bytes != held) m_strSizeText.clear();
    setPlain(&CAssetRecord::SIZE, static_cast<std::int64_t>(std::isnan(bytes) ? 0 : bytes), SIZE, mode);
}

void CAsset::dropImageTexts(bool dimensions) {
    m_strImageInfoText.clear();
    m_strUncompressedSizeText.clear();
    if (!dimensions) return;
    m_strOrientationText.clear();
    m_strDimensionsText.clear();
}

void CAsset::SetWidth(int width, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (width != m_pAssetRec->WIDTH) dropImageTexts(true);
    setPlain(&CAssetRecord::WIDTH, width, WIDTH, mode);
}

void CAsset::SetHeight(int height, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (height != m_pAssetRec->HEIGHT) dropImageTexts(true);
    setPlain(&CAssetRecord::HEIGHT, height, HEIGHT, mode);
}

void CAsset::SetPageCount(int pages, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (pages != m_pAssetRec->NUM_PAGES) dropImageTexts(false);
    setPlain(&CAssetRecord::NUM_PAGES, pages, NUM_PAGES, mode);
}

void CAsset::SetAttributes(int attributes, int mode) { setPlain(&CAssetRecord::ATTRS, attributes, ATTRS, mode); }

void CAsset::SetThumbnailRotated(bool rotated, int mode) {
    setPlain(&CAssetRecord::ISTHMBROT, rotated ? int{kTriYes} : int{kTriNo}, ISTHMBROT, mode);
}

bool CAsset::SetOrphan(bool orphan, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
    m_pAssetRec->ISORPHAN = orphan ? kTriYes : kTriNo;
    m_pAssetRec->SetChanged(ISORPHAN);
    if (mode != WRITE_RECORD) WriteThrough();
    return true;
}

bool CAsset::SetReservedBool1(bool value, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return true;
    m_pAssetRec->RSVDBOOL1 = value ? kTriYes : kTriNo;
    m_pAssetRec->SetChanged(RSVDBOOL1);
    if (mode != WRITE_RECORD) WriteThrough();
    return true;
}

void CAsset::SetReservedMemo(const std::string& text) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    {
        std::lock_guard<std::mutex> memo(m_memoLock);
        m_pAssetRec->RSVDMEMO1 = text;
    }
    m_pAssetRec->SetChanged(RSVDMEMO1);
    WriteThrough();
}

void CAsset::setFileAttribute(bool on, int mode, std::uint32_t attribute, int cat::CDBAssetRec::*member,
                              std::uint64_t bit) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD) return;
    if (mode == WRITE_FILE_AND_CATALOG) {
        std::string path;
        GetFullPath(path);
        const sys::DWORD attributes = sys::GetFileAttributes(path);
        if (attributes == sys::INVALID_FILE_ATTRIBUTES) return;
        if (((attributes & attribute) != 0) == on) return;  // already so: nothing changes
        if (!sys::SetFileAttributes(path, on ? attributes | attribute : attributes & ~attribute)) return;
    }
    setPlain(member, on ? int{kTriYes} : int{kTriNo}, bit, mode);
}

void CAsset::SetHidden(bool hidden, int mode) {
    setFileAttribute(hidden, mode, sys::FILE_ATTRIBUTE_HIDDEN, &CAssetRecord::ISHIDDEN, ISHIDDEN);
}

void CAsset::SetReadOnly(bool readOnly, int mode) {
    setFileAttribute(readOnly, mode, sys::FILE_ATTRIBUTE_READONLY, &CAssetRecord::ISREADONLY, ISREADONLY);
}

void CAsset::SetDeveloped(bool developed, unsigned mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->DEVELOPED = developed ? kTriYes : kTriNo;
    m_pAssetRec->SetChanged(DEVELOPED);
    if (mode < 2 && !IsInPrivateFolder()) CommitRecord(true);
}

void CAsset::SetRawDate(cat::CDBTimestamp date, int mode) {
    if (IsInPrivateFolder()) return;
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->RAWDATE = date;
    m_pAssetRec->SetChanged(RAWDATE);
    if (mode != WRITE_RECORD) CommitRecord(true);
}

void CAsset::SetFaceScanTime(cat::CDBTimestamp time, unsigned mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->LMTFACESCN = time;
    m_pAssetRec->SetChanged(LMTFACESCN);
    if (mode < 2 && !IsInPrivateFolder()) WriteThrough();
}

void CAsset::SetScanComplete() {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const sys::FILETIME& utc = m_pAssetRec->m_lastWriteUtc;
    const cat::CDBTimestamp last = static_cast<cat::CDBTimestamp>(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
    m_pAssetRec->LMTSCNCMPL = last ? last : m_pAssetRec->FTMODIFIED;
    m_pAssetRec->SetChanged(LMTSCNCMPL);
}

void CAsset::SetGeoLookupUndone(bool undone) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->GEOLUNDONE = undone ? kTriYes : kTriNo;
    m_pAssetRec->SetChanged(GEOLUNDONE);
}

void CAsset::SetHasDbSidecar(std::uint8_t value) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->HASQELDBSC = value;
    m_pAssetRec->SetChanged(HASQELDBSC);
}

void CAsset::SetExifScanned(std::uint8_t value) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->HASEXIFSCN = value;
    m_pAssetRec->SetChanged(HASEXIFSCN);
}

void CAsset::SetImageType(std::uint32_t formatId, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (mode < WRITE_FILE_AND_CATALOG || mode > WRITE_RECORD || !m_pDataManager) return;
    auto* handler = dynamic_cast<CMetadataHandler*>(m_pDataManager->GetMetadataHandler());
    const cat::CDBLookupListItemRec* item = nullptr;
    if (!handler || !handler->FindImageTypeItemByFormat(formatId, &item) || !item) return;
    LoadMetadataKinds(formatId, true);
    setPlain(&CAssetRecord::IMAGE_TYPE, item->LLITEM_ID, IMAGE_TYPE, mode);
}
