// CPlugInManager: the single registry of plug-in objects in the process. It
// scans the plug-in folders for "*.apl" files, creates one object per kind a
// file provides, loads each new object once to learn its description, keeps
// what it learnt per file in the registry's information cache, hands out
// snapshots of its tables in plug-in order, and answers the format lookups and
// the choice of the decoder for a file.
//
// One table per plug-in kind, each guarded by its own lock; the tables are
// kept in plug-in order (priority, then file name without regard to case).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/plugins/abi/decoder_abi.h"
#include "plugins/id_plug_in.h"
#include "plugins/ie_plug_in.h"

class AM_PlugIn;
class CX_PlugIn;
class PX_PlugIn;
class DC_PlugIn;
class IF_PlugIn;
struct CertificateCheckContext;

struct PlugInManagerParams {
    std::string companyName = "QEL Systems";
    std::string productName;
    std::int32_t hostFlags = 0;
    std::uint8_t quiet = 1;
    std::int32_t readOnlyInfoCache = 0;
};

// The per-file record of the information cache (240 bytes, little-endian).
#pragma pack(push, 4)
struct GeneralInfoRecord {
    sys::FILETIME lastWrite;          // 0
    std::uint64_t fileSize;           // 8
    std::int32_t kindMask;            // 16
    std::uint8_t reserved[16];        // 20
    std::uint32_t certificationFlags; // 36
    char publisher[200];              // 40
};
#pragma pack(pop)
static_assert(sizeof(GeneralInfoRecord) == 240);
static_assert(offsetof(GeneralInfoRecord, certificationFlags) == 36);
static_assert(offsetof(GeneralInfoRecord, publisher) == 40);

inline constexpr std::uint32_t kCertNotChecked = 0x1;
inline constexpr std::uint32_t kCertValid = 0x2;
inline constexpr std::uint32_t kCertInvalid = 0x4;
inline constexpr std::uint32_t kCertValidOld = 0x8;
inline constexpr std::uint32_t kCertStatusUncertified = 0x20;
inline constexpr std::uint32_t kCertStatusCertified = 0x40;
inline constexpr std::uint32_t kCertStatusThirdParty = 0x80;

class CPlugInManager {
public:
    CPlugInManager();
    ~CPlugInManager();
    CPlugInManager(const CPlugInManager&) = delete;
    CPlugInManager& operator=(const CPlugInManager&) = delete;

    // ---- start-up and settings ----
    void InitPlugInManager(const PlugInManagerParams& params, std::int32_t acceptFailing,
                           std::int32_t layeredFormatSwitch);
    void ShutdownPlugInManager();
    void SetHandleExceptions(bool on) { handleExceptions = on ? 1 : 0; }
    void EnableSilentQuarantine() { silentQuarantine = 1; }
    void DisableSilentQuarantine() { silentQuarantine = 0; }
    void SetFileFilter(std::function<bool(const std::string& fileName)> filter);
    std::int32_t LoadPlugInFile(const std::string& fileName);
    // Whether the software two special decoder files depend on changed since
    // the last registration (the states are recorded in the settings key).
    bool HasPlugInEnvironmentChanged(const std::string& path);
    // Pairs of file names (superseded, superseding): every registered object
    // of a superseded file loses its enabled flag when the superseding file
    // is registered.
    void DisableSupersededPlugIns(const std::vector<std::pair<std::string, std::string>>& pairs);
    void StoreInfoCache(std::int32_t kinds);
    void NumberPlugIns();

    // ---- tables and scan ----
    bool AddPlugInFolder(const std::string& path);
    int ScanPlugInFolders(std::int32_t kindMask);
    bool AddPlugInFile(std::int32_t kindMask, const std::string& path);
    // Lower-case file name -> full path of the plug-in folders' files matching
    // `pattern` ("*.APL" or one file name, compared without regard to case).
    std::map<std::string, std::string> CollectPlugInFiles(const std::string& pattern);
    std::vector<ID_PlugIn*> GetDecoders();
    std::vector<IE_PlugIn*> GetEncoders();
    std::vector<AM_PlugIn*> GetArchivers();
    std::vector<CX_PlugIn*> GetCommandPlugIns();
    std::vector<PX_PlugIn*> GetPanePlugIns();
    std::vector<DC_PlugIn*> GetCameraPlugIns();
    std::vector<IF_PlugIn*> GetFilterPlugIns();
    std::vector<PlugIn*> GetAllPlugIns();
    // The kind's table in plug-in order (one kind bit).
    std::vector<PlugIn*> GetPlugIns(std::int32_t kind);
    // The encoder snapshot; without `all` the DNG encoder and the raw
    // plug-in are left out.
    std::vector<IE_PlugIn*> GetEncoderList(bool all);
    // Sorts the kind's table in plug-in order (after the user moved plug-ins).
    void SortPlugIns(std::int32_t kind);

    // ---- format lookups ----
    ID_PlugIn* FindDecoder(std::uint32_t formatId, int* index = nullptr);
    std::uint32_t GetFormatIdFromExtension(const std::string& extension);
    std::uint32_t GetFormatIdFromPath(const std::string& path);
    ID_PlugIn* FindDecoderForExtension(const std::string& extension, int* index = nullptr);
    bool GetDecoderFormatName(std::u16string* out, std::uint32_t formatId, bool description);
    std::int32_t GetDecoderFormatColor(std::uint32_t formatId);
    bool GetDecoderExtension(std::uint32_t formatId, std::string* out);
    bool GetRawDecoderFolder(std::string* out);
    bool IsDecodableFile(const std::string& path);
    bool IsArchiveFile(const std::string& path);

    // Encoders: the first usable encoder with a format of this id that loads
    // (the layered format only while it is switched on).
    IE_PlugIn* FindEncoder(std::uint32_t formatId, int* index = nullptr);
    // By extension: "tif"/"tiff" through the TIFF id, an extension a decoder
    // lists through its format id, else the encoders' own extensions.
    IE_PlugIn* FindEncoderForExtension(const std::string& extension, int* index = nullptr);
    bool GetEncoderExtension(std::uint32_t formatId, std::string* out);
    // The save dialog's filter: pairs of NUL-terminated texts ("SHORT -
    // description", "*.ext"), sorted by short name, ending with two more
    // terminators. Returns the position of the last entry of `selectId`, 0
    // when none. Options: 0x2 offers DNG, 0x4 the raw plug-in's formats,
    // 0x10 the layered format.
    int BuildSaveFilter(std::u16string* out, std::uint32_t selectId, std::uint32_t options);

    // Archivers.
    AM_PlugIn* FindArchiverForExtension(const std::string& extension, int* index = nullptr);
    // The archiver for the file named by the open request's path: by
    // extension, or the first that opens it when the name has none.
    AM_PlugIn* FindArchiverForFile(const void* openRequest);
    bool ArchiverListsExtension(const std::u16string& extension);

    // Cameras and commands.
    DC_PlugIn* FindCameraPlugIn(const std::string& modelName, int* index = nullptr);
    CX_PlugIn* FindCommandPlugIn(const std::string& fileName);
    bool IgnoresFileExtension() const { return ignoreFileExtension != 0; }
    // The open dialog's filter: pairs of NUL-terminated texts. Without
    // `perFormat` one pair (`allFormatsText`, every pattern); with it one pair
    // per format ("SHORT description (*.a;*.b)", "*.a;*.b"), formats sorted
    // by short name.
    std::u16string BuildOpenFilter(const std::u16string& allFormatsText, bool perFormat);
    std::unordered_set<std::string> GetDecoderExtensionSetA();
    std::unordered_set<std::u16string> GetDecoderExtensionSet();
    std::unordered_set<std::u16string> GetRawExtensionSet();
    std::unordered_set<std::string> GetRawExtensionSetA();

    // ---- decoder choice ----
    ID_PlugIn* FindDecoderForFile(const apl::ImageSourceDesc* source, ID_PlugIn* candidate,
                                  apl::ImageHandle* handleOut, bool named);
    bool DecoderListsExtension(const std::u16string& extension);

    // The certificate reader (made at start-up) and the exception list (made
    // on first use by the scan).
    class PlugInCertificateReader* certificateReader = nullptr;
    class CExceptionList* exceptionList = nullptr;
    // Asks the user a yes/no warning question given by the resource strings
    // of its caption and text; without it the answer is No. Used for a valid
    // certificate whose word is "Uncertified" (strings 6737 and 6740).
    std::function<bool(unsigned captionId, unsigned textId)> askUser;
    // Told about each plug-in whose information is stored (kind bit, object, 2).
    std::function<void(std::int32_t kind, PlugIn* plugIn, int state)> progressCallback;
    // The scan progress window (the user interface installs it): shows the
    // file of each object about to be loaded, and closes.
    std::function<void(PlugIn* plugIn)> scanProgress;
    std::function<void()> closeScanProgress;
    // The plug-in fault dialog, asked when a fault is to be told (the user
    // interface installs it; without it the debugger output tells).
    std::function<void(PlugIn* plugIn)> showFaultDialog;
    // The owner window under which the scan progress window is made.
    void SetScanProgressOwner(void* window) { scanProgressOwner = window; }
    void CloseScanProgress() {
        if (closeScanProgress) closeScanProgress();
        scanProgressOwner = nullptr;
    }
    void* scanProgressOwner = nullptr;
    std::uint32_t settingsChanged = 0;

    // Settings (plain fields, as the callers switch them).
    apl::HostInfo hostInfo{};
    std::uint8_t handleExceptions = 1;
    std::uint8_t ignoreFileExtension = 0;
    std::uint8_t quiet = 0;
    std::uint32_t silentQuarantine = 0;
    std::uint32_t layeredFormatEnabled = 0;
    std::uint32_t allowUncertified = 1;
    std::uint32_t readOnlyInfoCache = 0;
    std::string displayedFolder;

    // Positions of the kinds in the tables, the locks and the cache keys:
    // archives, commands, cameras, decoders, encoders, panes, filters.
    static constexpr std::array<std::int32_t, 7> kKindOrder = {kKindArchives, kKindCommands, kKindCameras,
                                                                kKindDecoders, kKindEncoders, kKindPanes,
                                                                kKindFilters};
    static int KindIndex(std::int32_t kind);
    // The information-cache key path of a kind ("...\InfoCache\AMP").
    static std::string KindCacheKey(std::int32_t kind);

private:
    struct KindTable {
        std::mutex lock;
        std::vector<PlugIn*> items;  // owns its objects
    };
    PlugIn* CreatePlugIn(std::int32_t kind);
    void Insert(std::int32_t kind, PlugIn* p);
    bool KindHasFile(std::int32_t kind, const std::string& fileName);
    void BuildExtensionSets();
    template <class T>
    std::vector<T*> Snapshot(std::int32_t kind);

    std::array<KindTable, 7> m_tables;
    std::mutex m_allLock;
    std::vector<PlugIn*> m_all;          // does not own
    std::set<std::string> m_folders;
    std::function<bool(const std::string&)> m_fileFilter;

    std::once_flag* m_setsOnce = nullptr;
    std::unordered_set<std::string> m_decoderExtA;
    std::unordered_set<std::u16string> m_decoderExt;
    std::unordered_set<std::u16string> m_rawExt;
    std::unordered_set<std::string> m_rawExtA;
};

CPlugInManager& PlugInManager();

bool IsRawDecoderFile(const PlugIn* plugIn);
bool IsDngEncoderFile(const PlugIn* plugIn);
// Compares the fixed versions of two files: 1 when only the first has one or
// it is newer, -1 the other way round, 0 when equal or neither has one.
int ComparePlugInFileVersions(const std::string& first, const std::string& second);
