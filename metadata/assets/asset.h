// The catalog side of one listed item (a file, folder, drive, archive member
// or device object). The asset keeps a copy of the item's catalog row and
// fills it lazily: a field comes from the copy when valid, else from the
// catalog, else from the file, as the caller's fetch mode says. Changes are
// collected in the copy and written back as one record.
//
// Paths compose along base entries: only a root item holds an absolute
// path; every other asset holds its path relative to its base entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "catalog/engine/db_records.h"
#include "core/containers/dir_entry.h"
#include "platform/system/fs.h"
#include "platform/system/guid.h"

class CDataManager;
class CMetadataHandler;
class MetadataValue;

enum ASSET_WRITE_MODE : int {
    WRITE_FILE_AND_CATALOG = 0,  // the file (where the field lives there) first, then as WRITE_CATALOG
    WRITE_CATALOG = 1,           // the record, then written through to the catalog
    WRITE_RECORD = 2,            // the record only
};

enum ASSET_FETCH_MODE : int {
    FETCH_CACHED_CATALOG_FILE = 0,  // the copy, else the catalog, else the file
    FETCH_CACHED_CATALOG = 1,       // the copy, else the catalog
    FETCH_CATALOG = 2,              // the catalog again
    FETCH_CACHED = 3,               // the copy as it stands
    FETCH_FILE_AND_STORE = 4,       // the file, then written to the catalog
    FETCH_FILE = 5,                 // the file only
};

// 0 not yet known, 1 yes, 255 no.
using TriState = std::uint8_t;
inline constexpr TriState kTriUnknown = 0, kTriYes = 1, kTriNo = 255;

// The asset's copy of its catalog row: which members it holds (valid), which
// changed since the last write, whether the catalog knows the row, the path
// (absolute or relative to the base entry) and the file's last-write time.
struct CAssetRecord : cat::CDBAssetRec {
    std::uint64_t m_validFields = 0;
    std::uint64_t m_changedFields = 0;
    std::uint16_t m_lookupStatus = 0;  // 0 found, 2 not in the catalog
    std::string m_fullPath;
    sys::FILETIME m_lastWriteUtc{};

    void SetValid(std::uint64_t bits) { m_validFields |= bits; }
    void SetChanged(std::uint64_t bits) {
        m_validFields |= bits;
        m_changedFields |= bits;
    }
    bool IsValid(std::uint64_t bits) const { return (m_validFields & bits) != 0; }
};

// Mask bits of the record as the asset names them.
namespace AssetBit {
inline constexpr std::uint64_t Bit(int n) { return std::uint64_t{1} << n; }
inline constexpr std::uint64_t FILE_TP_ID = Bit(0), FOLDER_ID = Bit(1), NAME = Bit(2), ISREADONLY = Bit(5),
                               ISHIDDEN = Bit(6), ATTRS = Bit(9), FTMODIFIED = Bit(10), FTCREATED = Bit(11),
                               FTACCESSED = Bit(12), LMTSCNCMPL = Bit(15), SIZE = Bit(16), WIDTH = Bit(17),
                               HEIGHT = Bit(18), BPP = Bit(19), NUM_PAGES = Bit(20), IMAGE_TYPE = Bit(21),
                               PATH = Bit(30), RPP = Bit(34), IMGEDITED = Bit(39), DEVELOPED = Bit(40),
                               QELONLINE = Bit(41), SNAPSHOTS = Bit(48), ISREMOTE = Bit(50), RSVDMEMO1 = Bit(60);
}  // namespace AssetBit

// Copies the members of the masked bits from one record to another.
void CopyAssetMembers(cat::CDBAssetRec& to, const cat::CDBAssetRec& from, std::uint64_t mask);

// The seven metadata kinds a decoder format may list, in the order of the
// asset's kind bytes.
extern const sys::GUID kAssetMetadataKinds[7];

class CAsset {
public:
    // 1. An item found on disk while its folder is listed.
    CAsset(const sys::FindData& found, DirEntryRefCountPtr parent, DirEntryRefCountPtr base, CDataManager* dm,
           bool online);
    // 2. An item built from its catalog record (adopted).
    CAsset(std::unique_ptr<CAssetRecord> record, DirEntryRefCountPtr parent, DirEntryRefCountPtr base,
           CDataManager* dm, bool online);
    // 3. An item known by its path (archive members, device objects, online
    // items); a memo marks a device-like item whose metadata is not read.
    CAsset(const std::string& path, DirEntryRefCountPtr parent, DirEntryRefCountPtr base, CDataManager* dm,
           bool isFolder, bool online, const std::string& memo);
    // 4. A top-level item of the root folder: its path is absolute.
    CAsset(const std::string& path, DirEntryRefCountPtr parent, CDataManager* dm, bool online,
           const std::string& memo);
    virtual ~CAsset();
    CAsset(const CAsset&) = delete;
    CAsset& operator=(const CAsset&) = delete;

    virtual void GetFullPath(std::string& out);
    virtual void GetRelativePath(std::string& out);
    virtual void SetPath(const std::string& path);
    virtual void GetFolderPath(std::string& out);
    virtual void Lock() { m_lock.lock(); }
    virtual void Unlock() { m_lock.unlock(); }

    int GetSerial() const { return m_nSerial; }
    CDataManager* GetDataManager() const { return m_pDataManager; }
    void SetOwnerEntry(IDirEntry* entry, bool force);
    IDirEntry* GetOwnerEntry() const { return m_pOwnerEntry; }
    const DirEntryRefCountPtr& GetParentEntry() const { return m_parentEntry; }

    bool IsFolder(bool container = false);
    bool IsInPrivateFolder();
    bool IsImage(bool refresh = false);
    bool IsWritableFormat();
    bool IsRAW();
    bool IsDeviceItem();
    void LoadFormatFlags();
    void LoadMetadataKinds(std::uint32_t formatId, bool found);
    // Whether the file's format lists the metadata kind of byte i (0 to 6).
    bool HasMetadataKind(int i);

    // The sidecar path: a raw file's extension replaced by ".xmp", other
    // files ".xmp" appended, an ".xmp" file its own (the metadata model's
    // one rule, which its reads and writes follow as well).
    void GetSidecarPath(std::string& out);
    bool IsSidecarFile();

    bool FetchFields(std::uint64_t mask);
    bool FetchScannedFields(std::uint64_t mask);
    bool HasCompletedScan();
    // The three fetch dispatchers: whether the masked value is known; the
    // caller then reads the member from the record. The caller holds the lock
    // for the catalog and image ones.
    bool GetCatalogField(std::uint64_t mask, int tag, int mode);
    bool GetFileSystemField(std::uint64_t mask, int mode);
    bool GetImageInfoField(std::uint64_t mask, int mode);

    void EnsureFolderId();
    std::int64_t EnsureFileTypeId();
    unsigned WriteBack(bool addIfMissing, bool resetMetadata);
    // Writes the record's own members (not its user fields) when the asset
    // has a catalog id.
    void WriteThrough();
    // The record with the lock held (null, unlocked, when there is none);
    // the caller leaves through Unlock.
    CAssetRecord* GetAssetRecLocked();
    CAssetRecord* Record() { return m_pAssetRec.get(); }

    // ---- field getters: each reports whether its value is known and always
    // writes its out value from the record ----
    bool GetWidth(int* out, int mode);
    bool GetPageCount(int* out, int mode);
    bool GetThumbRotated(bool* out, int mode);
    int HasAttrsFlag4(int mode);
    bool GetNotes(std::string* out, int mode);
    bool GetLabel(std::string* out, int mode);
    bool GetRating(int* out, int mode);
    std::string GetReservedMemo(int mode);
    bool HasLabel(int mode);
    bool IsRated(int mode);
    bool GetRawDate(cat::CDBTimestamp* out, int mode);
    bool IsTagged(int mode);
    bool IsOrphan(int mode);
    bool GetReservedBool1(int mode);
    bool GetLastFaceScanDate(cat::CDBTimestamp* out, int mode);
    bool IsHidden();
    bool IsReadOnly();
    cat::CDBTimestamp GetLastScanDate(cat::CDBTimestamp* out = nullptr) const;
    // The numbers of categories, collections and keywords the item carries
    // and whether it has a descriptive text, as the catalog counts them.
    int GetCategoryCount(bool cachedOnly, bool refresh);
    int GetCollectionCount(bool cachedOnly, bool refresh);
    int GetKeywordCount(bool cachedOnly, bool refresh);
    bool HasDescriptiveText(bool cachedOnly);
    void SetCategoryCount(int count);
    void SetCollectionCount(int count);
    void SetKeywordCount(int count);
    int GetEntryValue() const { return m_nEntryValue; }
    void SetEntryValue(int value) { m_nEntryValue = value; }

    // ---- field setters ----
    // Adds a file the catalog does not know (registerIfMissing) and writes
    // the record through when the asset has a catalog id.
    void CommitRecord(bool registerIfMissing);
    // Notes that the catalog holds changes the file does not carry yet
    // (never for sidecars, discs, archives, device folders, optical drives).
    void FlagEmbedPending();
    void TouchCatalogDataDate();
    void SetEmbedPending(bool pending);
    void SetFaceEmbedPending(bool pending);
    bool SetRating(int rating, int mode, bool keepCatalogDate);
    bool SetLabel(const std::string& label, int mode, bool keepCatalogDate);
    bool SetTagged(bool tagged, int mode, bool embedTagged, bool keepCatalogDate);
    bool SetNotes(const std::string& notes, int mode, bool keepCatalogDate);
    bool SetExifDate(cat::CDBTimestamp date, int mode);
    void SetModifiedTime(cat::CDBTimestamp time, int mode);
    void SetCreatedTime(cat::CDBTimestamp time, int mode);
    void SetAccessedTime(cat::CDBTimestamp time, int mode);
    void SetLastWriteUtc(const sys::FILETIME& time);
    void SetFileSize(double bytes, int mode);
    void SetWidth(int width, int mode);
    void SetHeight(int height, int mode);
    void SetPageCount(int pages, int mode);
    void SetAttributes(int attributes, int mode);
    void SetThumbnailRotated(bool rotated, int mode);
    bool SetOrphan(bool orphan, int mode);
    bool SetReservedBool1(bool value, int mode);
    void SetReservedMemo(const std::string& text);
    void SetHidden(bool hidden, int mode);
    void SetReadOnly(bool readOnly, int mode);
    void SetDeveloped(bool developed, unsigned mode);
    void SetRawDate(cat::CDBTimestamp date, int mode);
    void SetFaceScanTime(cat::CDBTimestamp time, unsigned mode);
    void SetScanComplete();
    void SetGeoLookupUndone(bool undone);
    void SetHasDbSidecar(std::uint8_t value);
    void SetExifScanned(std::uint8_t value);
    void SetImageType(std::uint32_t formatId, int mode);
    void SetParentEntry(const DirEntryRefCountPtr& parent) { m_parentEntry = parent; }
    bool SetIsFolder(bool folder) {
        m_isFolder = folder ? kTriYes : kTriNo;
        return true;
    }
    const std::string& SizeText() const { return m_strSizeText; }

    bool SetAuthor(const std::string& author, int mode, bool keepCatalogDate);
    bool SetCaption(const std::string& caption, int mode, bool keepCatalogDate);
    bool SetQelDate(cat::CDBTimestamp date, int mode, bool keepCatalogDate);

    // Sets one catalog tag's value: a column tag reaches its record member
    // through the setters, a file tag is written into the file first in
    // WRITE_FILE_AND_CATALOG, every other tag becomes a user field of the
    // record; makers'-note texts stay in memory. embedTagged: whether the
    // tagged state counts as a change the file must receive.
    bool SetMetadataValue(unsigned tag, const MetadataValue* value, int mode, bool embedTagged,
                          bool keepCatalogDate);
    // The makers'-note texts by catalog tag (null until one is stored).
    const std::map<int, std::string>* MakerNoteTexts() const { return m_makerNoteTexts.get(); }

    void SetFindData(const sys::FindData& found);
    bool ReadFileSystemInfo();

protected:
    // Reads the given tag's value from the file into the record.
    virtual bool ScanFileMetadata(int tag, int option);
    // Decodes the image's properties into the record.
    virtual bool ReadImageInfo();

    std::recursive_mutex m_lock;
    std::mutex m_memoLock;

private:
    void Init();
    template <class T>
    void setPlain(T cat::CDBAssetRec::*member, T value, std::uint64_t bit, int mode, bool always = false);
    bool annotate(bool differs, bool keepCatalogDate);
    // The annotation pattern on one member: false inside the private folder,
    // an unknown mode changes nothing, else set, flag and commit.
    template <class T>
    bool setAnnotation(T cat::CDBAssetRec::*member, const T& value, std::uint64_t bit, int mode, bool keepCatalogDate);
    void annotated(int mode);
    void dropImageTexts(bool dimensions);
    void setFileAttribute(bool on, int mode, std::uint32_t attribute, int cat::CDBAssetRec::*member, std::uint64_t bit);
    void ownRule(std::uint64_t bit, int mode, bool evenInPrivateFolder = false);
    int countRule(std::uint64_t bits, bool cachedOnly, bool refresh, void (CAsset::*set)(int), int CAssetRecord::*member);
    bool fileFlag(std::uint64_t bit, int CAssetRecord::*member);
    bool fetchFileMembers(std::uint64_t mask, int mode, bool (CAsset::*readFile)());
    void fromPath(const std::string& path, const std::string& memo);
    std::string extension() const;

    int m_nSerial = 0;
    CDataManager* m_pDataManager = nullptr;
    DirEntryRefCountPtr m_parentEntry;
    DirEntryRefCountPtr m_baseEntry;
    std::unique_ptr<CAssetRecord> m_pAssetRec;
    std::shared_ptr<void> m_fileObject;
    std::string m_strSizeText;
    std::string m_strImageInfoText, m_strOrientationText, m_strDimensionsText, m_strUncompressedSizeText;
    std::int32_t m_formatColor = -1;

    TriState m_isShortcut = 0, m_isRootFolder = 0, m_isFolder = 0, m_isContainerFile = 0;
    TriState m_fmtFlag04 = 0, m_fmtFlag0C = 0, m_fmtFlag08 = 0, m_isImage = 0, m_hasEncoder = 0, m_isRaw = 0;
    TriState m_exists = 0, m_hasSidecar = 0, m_isSidecarFile = 0, m_isLibrary = 0, m_isLinksFolder = 0;
    TriState m_metadataKinds[7] = {0, 0, 0, 0, 0, 0, 0};
    TriState m_fmtFlag40 = 0, m_fmtFlag80 = 0, m_isLayeredFile = 0, m_isDeviceItem = 0;

    std::unique_ptr<std::map<int, std::string>> m_makerNoteTexts;
    int m_nEntryValue = 0;
    int m_imageTypeDerived = 0;
    int m_sortOrder = -1;
    int m_collectionSortOrder = -1;
    int m_hasAbsolutePath = 0;
    IDirEntry* m_pOwnerEntry = nullptr;
};
