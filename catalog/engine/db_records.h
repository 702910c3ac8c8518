// Record classes: one row of one catalog table each, the 64-bit id first and
// the row's time stamp ("TS") as it was read, for the optimistic edit check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_id_vector.h"
#include "catalog/engine/db_timestamp.h"

namespace cat {

class CDBFieldValueRecMap;

struct CDBConfigRec {
    std::int64_t CONF_ID = 0;
    int MAJOR_VER = 0, MINOR_VER = 0, PATCH_VER = 0, ATTRS = 0;
    CDBTimestamp BKUP_N_DT = TimestampNow();
    int BKUP_N_DYS = 120, BKUP_I_CNT = 0;
    int FD_MAJ_VER = 0, FD_MIN_VER = 0, FR_MAJ_VER = 0, FR_MIN_VER = 0;
    CDBTimestamp TS = 0;
};

struct CDBFileTypeRec {
    std::int64_t FILE_TP_ID = 0;
    std::string NAME;
    std::string EXT_LIST;
    CDBTimestamp TS = 0;
};

struct CDBFolderRootRec {
    std::int64_t FOLD_RT_ID = 0;
    std::string NAME, DISC_ID, ROOT_TYPE, SYS_PATH, VOL_NAME, FS_TYPE, PNP_ID;
    CDBTimestamp TS = 0;
    // The catalog root path: type and disc id, or for a "Remote" root the
    // type and the name without its two leading separators.
    std::string GetDBRootPath() const;
};

struct CDBFolderRec {
    std::int64_t FOLDER_ID = 0;
    std::int64_t FOLD_RT_ID = 0;
    std::int64_t PRNT_ID = 0;
    std::string NAME;
    int FOLDR_TYPE = 0;
    int SORT = 0;
    signed char ISSORTREV = 0;
    signed char IS_EXCLUDE = 0;  // 1 excluded, -1 explicitly not, 0 unset
    int ATTRS = 0;
    CDBTimestamp LASTSCANDT = 0, LAST_PLUS = 0;
    int GROUPSET = 0;
    signed char ISGROUPREV = 0;
    int GROUPRES = 0;
    CDBTimestamp TS = 0;
};

// Bits of the asset field mask: the columns a record holds (reads) or
// carries new values for (writes).
namespace AssetMask {
inline constexpr std::uint64_t FILE_TP_ID = 1ull << 0;
inline constexpr std::uint64_t FOLDER_ID = 1ull << 1;
inline constexpr std::uint64_t NAME = 1ull << 2;
inline constexpr std::uint64_t SORT_ORDER = 1ull << 4;
inline constexpr std::uint64_t FTMODIFIED = 1ull << 10;
inline constexpr std::uint64_t FTCREATED = 1ull << 11;
inline constexpr std::uint64_t QELDATE = 1ull << 13;
inline constexpr std::uint64_t EXIFDATE = 1ull << 14;
inline constexpr std::uint64_t CAPTION = 1ull << 22;
inline constexpr std::uint64_t AUTHOR = 1ull << 23;
inline constexpr std::uint64_t NOTES = 1ull << 24;
inline constexpr std::uint64_t MEMBERSHIP = 1ull << 27;  // read only: category, collection and keyword flags
inline constexpr std::uint64_t ANNOTATED = 1ull << 28;   // read only: has a text or a keyword
inline constexpr std::uint64_t REMOVABLE = 1ull << 29;  // read only: removable-folder flag
inline constexpr std::uint64_t FOLDER_PATH = 1ull << 30;  // read only: folder path
inline constexpr std::uint64_t RECCREDATE = 1ull << 31;
inline constexpr std::uint64_t TAGGED = 1ull << 32;
inline constexpr std::uint64_t QELDBUPOFF = 1ull << 37;
inline constexpr std::uint64_t QELDBLMT = 1ull << 42;
inline constexpr std::uint64_t MDDIRTY = 1ull << 43;
inline constexpr std::uint64_t LABEL = 1ull << 44;
inline constexpr std::uint64_t HAS_KEYWORDS = 1ull << 45;   // read only
inline constexpr std::uint64_t IN_COLLECTION = 1ull << 46;  // read only
inline constexpr std::uint64_t ADD = 0x101b1dff87ffffffull;
inline constexpr std::uint64_t DEFAULT_READ = 0x101b1def87ffffffull;
inline constexpr std::uint64_t EXISTENCE = 2;
}  // namespace AssetMask

// Status word bits of batch operations.
inline constexpr std::uint16_t ASSET_STATUS_NOT_IN_CATALOG = 2;
inline constexpr std::uint16_t ASSET_STATUS_NOT_ADDED = 4;
inline constexpr std::uint16_t ASSET_STATUS_ADDED = 8;

struct CDBAssetRec {
    std::int64_t ASSET_ID = 0;
    std::int64_t FOLDER_ID = 0;
    std::int64_t FILE_TP_ID = 0;
    std::string NAME;
    std::int64_t SIZE = 0;
    int WIDTH = 0, HEIGHT = 0, BPP = 0;
    std::int64_t IMAGE_TYPE = 0;
    int NUM_PAGES = 0;
    int ISREADONLY = 0, ISHIDDEN = 0, HASASAUDIO = 0, HASEMCPROF = 0, HASEXIFSCN = 0;
    int SORT_ORDER = 0;
    std::string CAPTION;
    int RATING = 0;
    std::string NOTES, AUTHOR;
    CDBTimestamp FTMODIFIED = 0, FTCREATED = 0, FTACCESSED = 0, QELDATE = 0, EXIFDATE = 0, LMTSCNCMPL = 0, RECCREDATE = 0;
    int CRC = 0, ATTRS = 0;
    std::string RPP;
    CDBTimestamp RAWDATE = 0;
    int RPPUSED = 0, ISTHMBROT = 0, TAGGED = 0, RSVDBOOL1 = 0, RSVDBOOL2 = 0, RSVDBOOL3 = 0;
    std::string RSVDMEMO1;
    int RSVDINT1 = 0, RSVDINT2 = 0, RSVDINT3 = 0;
    int QELDBUPOFF = 0, HASQELDBSC = 0, IMGEDITED = 0, DEVELOPED = 0, QELONLINE = 0;
    CDBTimestamp QELDBLMT = 0;
    std::int64_t MDDIRTY = 0;
    std::string LABEL;
    int GEOLUNDONE = 0;
    std::string SNAPSHOTS;
    int ISORPHAN = 0, ISREMOTE = 0;
    CDBTimestamp LMTFACESCN = 0;
    int FACEEBDPD = 0;
    CDBTimestamp TS = 0;

    std::uint64_t FieldMask = 0;  // columns to write, or columns read
    std::uint16_t Status = 0;     // per-record status of batch operations
    CDBTimestamp ScannedFileTime = 0;  // the file's last write time as the scanner saw it
    std::string FolderPath;       // filled when mask bit 30 is asked for
    std::int64_t RootID = 0;      // root of the folder, filled with the folder path
    int IsRemovable = 0;          // 1 on removable media; filled with mask bit 29
    // Membership flags, filled by reads with mask bits 27, 28, 45 and 46.
    int IsCategorized = 0, IsInCollection = 0, HasKeywords = 0, IsAnnotated = 0;
    // Metadata field values the record carries (written by adds and edits,
    // filled by reads that name field ids); none when null. Copies of a
    // record share the map.
    std::shared_ptr<CDBFieldValueRecMap> FieldValues;
};

// A compact asset record for browsing: the summary columns plus values of
// columns the caller names.
struct CDBAssetBasicRec : CDBAssetRec {
    std::int64_t Number = 0;
    CDBTimestamp Date1 = 0, Date2 = 0;
    std::string Text;
    int Ints[7] = {0, 0, 0, 0, 0, 0, 0};
    int HasValues = 0;
};

using CDBAssetList = CollectionClass<CDBAssetRec>;
using CDBFolderList = CollectionClass<CDBFolderRec>;
using CDBFolderRootList = CollectionClass<CDBFolderRootRec>;

// One lookup list. The two flags hold 1 for yes and -1 for no.
struct CDBLookupListRec {
    std::int64_t LUL_ID = 0;
    std::string NAME, KEY_NAME, VALUE_NAME;
    signed char IS_KEY_HD = -1;
    signed char IS_KEY_AT = -1;
    CDBTimestamp TS = 0;
};

// One item of a lookup list: the key that is matched and stored, and the
// value that is shown.
struct CDBLookupListItemRec {
    std::int64_t LLITEM_ID = 0;
    std::int64_t LUL_ID = 0;
    std::string KEY;
    std::string VALUE;
    CDBTimestamp TS = 0;
};

// One word of the full-text index and one join of a word to an asset.
struct CDBFTSSearchWordRec {
    std::int64_t FTSWORD_ID = 0;
    std::string FTSWORD;
    CDBTimestamp TS = 0;
};

struct CDBJoinAssetFTSSearchWordRec {
    std::int64_t JAFTS_ID = 0;
    std::int64_t FTSWORD_ID = 0;
    std::int64_t ASSET_ID = 0;
    std::int64_t FLD_SET_ID = 0;
    CDBTimestamp TS = 0;
};

using CDBLookupListList = CollectionClass<CDBLookupListRec>;
using CDBLookupListItemList = CollectionClass<CDBLookupListItemRec>;

// One thumbnail definition: the size and quality of one thumbnail table.
struct CDBThumbDefnRec {
    std::int64_t THM_DEF_ID = 0;
    CDBTimestamp TS = 0;
    int WIDTH = 0, HEIGHT = 0, QUALITY = 0, DIB_TYPE = 0;
};

// One stored thumbnail: the encoded image bytes of one asset in the table of
// one definition.
struct CDBThumbnailRec {
    std::int64_t THUMB_ID = 0;
    std::int64_t THM_DEF_ID = 0;
    std::int64_t ASSET_ID = 0;
    CDBTimestamp TS = 0;
    int WIDTH = 0, HEIGHT = 0, QUALITY = 0, CRC = 0, CLR_TRFM = 0;
    signed char IS_EMBED = 0;
    std::string Image;  // encoded image bytes; its length is the "SIZE"

    // Holds a copy of the bytes in place of the block held so far; null
    // bytes or length 0 leave an empty block.
    void SetData(const void* bytes, std::size_t length) {
        FreeData();
        if (bytes && length) Image.assign(static_cast<const char*>(bytes), length);
    }
    void FreeData() { std::string().swap(Image); }
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(Image.data()); }
    std::size_t Length() const { return Image.size(); }
};

using CDBThumbDefnList = CollectionClass<CDBThumbDefnRec>;

// A table that carries field-set columns.
struct CDBFieldSetTableRec {
    std::int64_t FS_TABL_ID = 0;
    std::string NAME;
    CDBTimestamp TS = 0;
};

// One metadata column: where it lives, its kind and its client number. The
// two flags hold 1 for yes and 255 for no.
struct CDBFieldSetFieldRec {
    std::int64_t FLD_SET_ID = 0;
    std::int64_t LUL_ID = 0;
    std::int64_t REL_ID = 0;
    std::int64_t FS_TABL_ID = 0;  // 0 the Asset table, -1 no column
    std::string COL_NAME;
    std::string DISP_NAME;
    CDBTimestamp TS = 0;
    int DATA_TYPE = 0, CLIENT_ID = 0, SIZE = 0, DECIMALS = 0, ATTRS = 0;
    unsigned char IS_INDEXED = 255;
    unsigned char IS_FULLTXT = 255;
};

using CDBFieldSetTableList = CollectionClass<CDBFieldSetTableRec>;
using CDBFieldSetFieldList = CollectionClass<CDBFieldSetFieldRec>;

// One item that an asset holds in a multi-valued lookup field.
struct CDBLookupValueItemRec {
    std::int64_t LV_ITEM_ID = 0;
    std::int64_t FLD_SET_ID = 0;
    std::int64_t ASSET_ID = 0;
    std::int64_t LLITEM_ID = 0;
    CDBTimestamp TS = 0;
};

}  // namespace cat
