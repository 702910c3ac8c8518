// Record classes: one row of one catalog table each, the 64-bit id first and
// the row's time stamp ("TS") as it was read, for the optimistic edit check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/engine/collection_class.h"
#include "catalog/engine/db_timestamp.h"

namespace cat {

using CDBIDVector = std::vector<std::int64_t>;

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

// Bits of the asset field mask.
namespace AssetMask {
inline constexpr std::uint64_t FILE_TP_ID = 1ull << 0;
inline constexpr std::uint64_t FOLDER_ID = 1ull << 1;
inline constexpr std::uint64_t NAME = 1ull << 2;
inline constexpr std::uint64_t REMOVABLE = 1ull << 29;  // read only: removable-folder flag
inline constexpr std::uint64_t FOLDER_PATH = 1ull << 30;  // read only: folder path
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
    std::string FolderPath;       // filled when mask bit 30 is asked for
};

using CDBAssetList = CollectionClass<CDBAssetRec>;
using CDBFolderList = CollectionClass<CDBFolderRec>;
using CDBFolderRootList = CollectionClass<CDBFolderRootRec>;

}  // namespace cat
