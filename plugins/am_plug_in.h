// AM_PlugIn: the host side of an archive plug-in, which lists, extracts (in
// one call or in steps), creates, adds to, renames in and deletes from archive
// files. Every operation tries the widest form the plug-in has (`WW`, then
// `W`, then narrow), adapting the records and the question and progress
// call-backs on the way down; codes -12 (unavailable or fault) and -7 (no form
// of the entry).
#pragma once

#include <cstdint>
#include <string>

#include "platform/plugins/abi/archive_abi.h"
#include "plugins/published_record.h"
#include "plugins/table_plug_in.h"

inline constexpr std::int32_t kAmUnavailable = -12;
inline constexpr std::int32_t kAmMissingEntry = -7;
inline constexpr std::int32_t kAmFault = -12;
inline constexpr std::int32_t kAmRefused = -7;

// The host's record of an archive listing (48 bytes): the part a narrow or
// `W` plug-in fills at offset 0, the part a `WW` plug-in fills at 16, and
// the host's converted copies of narrow members.
struct ArchiveInfo {
    std::int32_t narrowValue;              // 0
    std::int32_t narrowCount;              // 4
    apl::AMP_FileInfoA* narrowItems;       // 8
    std::int32_t wideValue;                // 16
    std::int32_t wideCount;                // 20
    apl::AMP_FileInfoW* wideItems;         // 24
    std::int32_t isNarrow;                 // 32
    std::int32_t convertedCount;           // 36
    apl::AMP_FileInfoW* converted;         // 40

    void Clear();
    void Release();
    int GetCount() const { return isNarrow ? narrowCount : wideCount; }
    // The member at `index`; a narrow listing's member is converted again on
    // every access. Null outside the listing.
    apl::AMP_FileInfoW* GetItem(int index);
};
static_assert(sizeof(ArchiveInfo) == 48);
static_assert(offsetof(ArchiveInfo, wideValue) == 16);
static_assert(offsetof(ArchiveInfo, isNarrow) == 32);

// The result of AddFiles: the member records of the added files and whether
// the host made the array (the caller then frees it with delete[]).
struct ArchiveAddResult {
    apl::AMP_FileInfoW* items = nullptr;
    std::int32_t hostMade = 0;
};

class AM_PlugIn : public TablePlugIn {
public:
    using Entry = apl::ArchiveEntry;

    AM_PlugIn();
    ~AM_PlugIn() override;

    PlugInKind Kind() const override { return kKindArchives; }
    void FreeInfo() override;
    const apl::PlugInInfo* GetInfo() const override { return m_info.Get(); }
    std::u16string FormatShortName(int index) const override;
    const apl::AMP_FormatInfoS* GetFormat(int index) const;
    int GetFormatCount() const {
        const apl::PlugInInfo* info = m_info.Get();
        return info ? info->m_formatCount : 0;
    }

    std::int32_t OpenArchive(const apl::AMP_OpenRequest* request, apl::ArchiveHandle* archive);
    std::int32_t CloseArchive(apl::ArchiveHandle archive, void* extra);
    std::int32_t GetArchiveInfo(apl::ArchiveHandle archive, ArchiveInfo* listing);
    std::int32_t FileDecode(apl::ArchiveHandle archive, apl::AMP_FileInfoW* member,
                            const apl::AMP_ExtractTarget* target);
    std::int32_t FileDecodeStart(apl::ArchiveHandle archive, void* record, apl::AMP_FileInfoW* member,
                                 const apl::AMP_ExtractTarget* target);
    std::int32_t FileDecodeStep(void* a, void* b);
    std::int32_t FileDecodeStop(void* a);
    std::int32_t CreateArchive(const apl::AMP_CreateRequest* request, apl::ArchiveHandle* archive);
    std::int32_t AddFiles(apl::ArchiveHandle archive, void* params, const apl::AMP_AddRequest* request,
                          ArchiveAddResult* result);
    std::int32_t RenameFiles(apl::ArchiveHandle archive, const apl::AMP_RenameRequest* request);
    std::int32_t DeleteFiles(apl::ArchiveHandle archive, const apl::AMP_DeleteRequest* request);
    std::int32_t GetDefaultAddParams(std::int32_t value, void* a, void* b);
    bool HasFileDecode() const { return Present(static_cast<int>(Entry::FileDecode)); }

    static void CopyFileInfo(const apl::AMP_FileInfoW& from, apl::AMP_FileInfoW* to);
    static void ToNarrow(const apl::AMP_FileInfoW& from, apl::AMP_FileInfoA* to);
    static void ToWide(const apl::AMP_FileInfoA& from, apl::AMP_FileInfoW* to);

    // The call-back and context an adapter hands a narrow question or
    // progress on to.
    struct QuestionPair {
        apl::AmQuestionW callback = nullptr;
        void* context = nullptr;
    };
    struct ProgressPair {
        apl::AmProgressW callback = nullptr;
        void* context = nullptr;
    };

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override;
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info.Get() != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;

private:
    template <class Fn>
    Fn Slot(const std::vector<void*>& slots, Entry e) const {
        return reinterpret_cast<Fn>(slots[static_cast<std::size_t>(e)]);
    }

    static void FreeRecord(apl::PlugInInfo* info);
    static bool SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b);

    PublishedRecord<apl::PlugInInfo> m_info{FreeRecord, SameRecord};
    // Single fields: two bridged calls at once on one plug-in overwrite each
    // other's pair.
    QuestionPair m_question;
    ProgressPair m_progress;
};
