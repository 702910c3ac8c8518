// IE_PlugIn: the host side of an image encoder plug-in. Its entry points
// write one bitmap, or a sequence of pages, into a file or a memory buffer,
// supply and edit the format's parameter block, list the pixel formats they
// accept and take metadata lists. Every operation runs the calling frame with
// the encoder's codes (-12 unavailable or fault, -4 missing entry); the encode
// entries fall back to their narrow forms through bridges.
#pragma once

#include <cstdint>
#include <string>

#include "platform/plugins/abi/encoder_abi.h"
#include "plugins/published_record.h"
#include "plugins/table_plug_in.h"

inline constexpr std::int32_t kIeUnavailable = -12;
inline constexpr std::int32_t kIeMissingEntry = -4;
inline constexpr std::int32_t kIeFault = -12;

class IE_PlugIn : public TablePlugIn {
public:
    using Entry = apl::EncoderEntry;

    // `includeLayered`: the layered-format switch of the manager.
    explicit IE_PlugIn(std::int32_t includeLayered = 0);
    ~IE_PlugIn() override;

    PlugInKind Kind() const override { return kKindEncoders; }
    void FreeInfo() override;
    const apl::PlugInInfo* GetInfo() const override { return m_info.Get(); }
    std::u16string FormatShortName(int index) const override;
    std::u16string GetInfoText(int column, int capacity) const override;

    const apl::IEP_FormatInfoS* GetFormat(int index) const;
    int GetFormatCount() const {
        const apl::PlugInInfo* info = m_info.Get();
        return info ? info->m_formatCount : 0;
    }
    std::int32_t IncludesLayered() const { return m_includeLayered; }

    std::int32_t ImageEncode(const apl::EncodeTarget* target, const void* params, const apl::EncodeOptions* options,
                             const apl::IEP_PageInfoW* page, const apl::EncodeProgress* progress);
    std::int32_t ImageEncodeToBuffer(const apl::EncodeBufferTarget* target, const void* params,
                                     const apl::EncodeOptions* options, const apl::IEP_PageInfoW* page,
                                     const apl::EncodeProgress* progress);
    std::int32_t ImageEncodeStart(std::int32_t value, const apl::EncodeTarget* target,
                                  const apl::EncodeOptions* options, apl::EncodeHandle* handle);
    std::int32_t ImageEncodePage(apl::EncodeHandle handle, std::int32_t pageIndex, const void* params,
                                 const apl::IEP_PageInfoW* page, const apl::EncodeProgress* progress);
    std::int32_t ImageEncodeFinish(apl::EncodeHandle handle, const apl::EncodeProgress* progress);
    std::int32_t GetValidPixelFormats(std::uint32_t formatId, const void* params, std::int32_t* count,
                                      std::int32_t* formats);
    std::int32_t GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer);
    std::int32_t ShowEncodeParamsDialog(std::uint32_t formatId, void* params, apl::PlugInWindow owner);
    std::int32_t SetEncodingInfo(void* record);
    std::int32_t GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const sys::GUID** kinds);
    std::int32_t GetNativelySupportedMetadata(std::uint32_t formatId, std::int32_t* count, const sys::GUID** kinds);
    std::int32_t SetMetadataList(const char16_t* path, std::int32_t mode, void* list, void* extra);

    bool HasDefaultEncodeParams() const { return Present(static_cast<int>(Entry::GetDefaultEncodeParams)); }
    bool HasEncodeParamsDialog() const { return Present(static_cast<int>(Entry::ShowEncodeParamsDialog)); }
    // The format at `formatIndex` holds several pages and the start, page
    // and finish entries are there.
    bool CanEncodePages(int formatIndex) const;
    bool IsMetadataKindSupported(std::uint32_t formatId, const sys::GUID& kind);

    static void ToNarrowFormatInfo(const apl::IEP_FormatInfoS& wide, apl::IEP_FormatInfoSA* narrow);

protected:
    bool RequiredPresent() const override;
    bool WideNote() const override;
    std::int32_t Describe() override;
    bool HasInfo() const override { return m_info.Get() != nullptr; }
    std::u16string NameOfRecord(const void* record, bool wide) const override;

private:
    static void FreeRecord(apl::PlugInInfo* info);
    static bool SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b);

    PublishedRecord<apl::PlugInInfo> m_info{FreeRecord, SameRecord};
    std::int32_t m_includeLayered;
};

// ---- metadata support of a file's encoder ------------------------------------------------

// Whether the encoder of `path`'s format writes each of `kinds` (results 1 or
// 0); `native` asks for the kinds written natively. With `checkWritable` the
// file must open for writing (three tries, 100 ms apart, while another
// program holds it). 0 for a missing argument, extension or encoder, or a
// file that stays locked; 1 otherwise.
std::int32_t QueryNativeMetadataSupport(const std::string& path, const sys::GUID* kinds, int count,
                                        std::int32_t* results, bool native, bool checkWritable,
                                        std::int32_t* isSpecial);
// The three standard kinds (EXIF, IPTC, XMP) in one call.
std::int32_t QueryStandardMetadataSupport(const std::string& path, bool native, std::int32_t* exif,
                                          std::int32_t* iptc, std::int32_t* xmp, std::int32_t* isSpecial,
                                          bool checkWritable);
// True when the encoder of the file writes neither EXIF nor IPTC natively.
bool LacksNativeMetadataSupport(const std::string& path, std::int32_t* isSpecial);
// The "cr2" encoder when the raw decoder of the "CR2" format opens the file.
bool FindRawEncoderForFile(const std::string& path, int* formatIndex, IE_PlugIn** encoder);

// The debugger-free probe of the writability test (tests replace the wait).
void SetWritableProbeWaitForTesting(void (*wait)(int milliseconds));
