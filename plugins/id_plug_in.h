// ID_PlugIn: the host side of an image decoder plug-in. Its operations run
// the calling frame: the enabled test, loading on first use, the missing-entry
// test, the fault guard and the decoder's result codes.
#pragma once

#include <cstdint>
#include <string>
#include "platform/plugins/abi/decoder_abi.h"
#include "plugins/plug_in.h"
#include "plugins/published_record.h"

// The decoder kind's host codes.
inline constexpr std::int32_t kIdUnavailable = -14;
inline constexpr std::int32_t kIdMissingEntry = -4;
inline constexpr std::int32_t kIdMissingRotateEntry = -1;
inline constexpr std::int32_t kIdFault = -14;
inline constexpr std::int32_t kIdOpenFault = -12;
inline constexpr std::int32_t kIdQuarantined = -7;

class ID_PlugIn : public PlugIn {
public:
    using Entry = apl::DecoderEntry;

    ID_PlugIn();
    ~ID_PlugIn() override;

    PlugInKind Kind() const override { return kKindDecoders; }
    std::int32_t Load() override;
    void Unload() override;
    bool HasRequiredEntryPoints() const override;
    void ClearEntryPoints() override;
    std::int32_t ShowPlugInDialog(apl::PlugInWindow owner) override;
    std::int32_t Help(apl::PlugInWindow owner, std::int32_t a, std::int32_t b) override;
    void FreeInfo() override;
    const apl::PlugInInfo* GetInfo() const override { return m_info.Get(); }
    std::u16string FormatShortName(int index) const override;
    std::int32_t CallErrorHandler(std::int32_t quiet) override;
    bool HasErrorHandler() const override { return Present(Entry::ErrorHandler); }
    std::u16string GetPlugInName() override;

    // The host's copies of the format records (m_info->m_formatCount of them).
    const apl::IDP_FormatInfoS* GetFormat(int index) const;
    int GetFormatCount() const {
        const apl::PlugInInfo* info = m_info.Get();
        return info ? info->m_formatCount : 0;
    }
    // Whether the plug-in exports the wide essentials (host name queries only).
    bool IsWidePlugIn() const { return m_wide; }

    std::int32_t OpenImage(const apl::ImageSourceDesc* source, apl::ImageHandle* image);
    std::int32_t CloseImage(apl::ImageHandle image);
    std::int32_t GetImageInfo(apl::ImageHandle image, apl::ImageInfo* info);
    std::int32_t GetPageInfo(apl::ImageHandle image, std::int32_t page, apl::PageInfo* info);
    std::int32_t IsAutoRotated(apl::ImageHandle image);
    std::int32_t GetRAWRotateInfo(apl::ImageHandle image, void* a, void* b);
    std::int32_t PageDecode(apl::ImageHandle image, const apl::DecodeRequest* request, apl::DecodeResult* result);
    std::int32_t PageDecodeStart(apl::ImageHandle image, const apl::DecodeRequest* request, apl::DecodeInfo* info);
    std::int32_t PageDecodeStep(apl::ImageHandle image, apl::DecodeStep* step);
    std::int32_t PageDecodeStop(apl::ImageHandle image);
    std::int32_t GetColorProfile(apl::ImageHandle image, const apl::ColorProfileRequest* request);
    std::int32_t GetMetadataList(apl::ImageHandle image, std::int32_t page, std::int32_t value,
                                 std::int64_t value64, void* list);
    std::int32_t GetErrorText(std::int32_t code, char16_t* buffer, std::int32_t capacity);
    std::int32_t CreateView(void* arg);
    std::int32_t PreTranslateMessage(std::intptr_t view, void* message);
    std::int32_t GetPluginSettings(std::int32_t* token, void** settings);
    std::int32_t ReturnPluginSettings(std::int32_t token, void* settings);
    bool HasPreTranslateMessage() const { return Present(Entry::PreTranslateMessage); }
    static void FreePageInfo(apl::PageInfo* info);
    bool CanDecodeProgressive() const { return Present(Entry::PageDecodeStart); }

    // The resolved address of an entry in its narrow or wide slot (tests).
    void* NarrowEntry(Entry e) const { return m_narrow[static_cast<int>(e)]; }
    void* WideEntry(Entry e) const { return m_wideSlot[static_cast<int>(e)]; }

private:
    bool Present(Entry e) const;
    void ResolveEntryPoints();
    // Frame steps 1 and 2: 0 when the plug-in is enabled and loaded.
    std::int32_t Ready();
    // Runs `call` under the guard when the manager asks for it; on a caught
    // fault reports it (with the image handle when given) and answers `fault`.
    template <class F>
    std::int32_t Guard(apl::ImageHandle image, std::int32_t fault, F&& call);
    // Calls the wide-slot entry `entry` (of type Fn) with `args` once the
    // plug-in is ready, under the guard (a fault is reported against
    // `faultImage` and answers kIdFault); kIdMissingEntry when it has none.
    template <class Fn, class... Args>
    std::int32_t CallWide(Entry entry, apl::ImageHandle faultImage, Args... args);
    // Reads the plug-in's description into a new record (null on failure).
    std::int32_t Describe(apl::PlugInInfo** out);
    static void FreeRecord(apl::PlugInInfo* info);
    static bool SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b);

    void* m_narrow[static_cast<int>(apl::DecoderEntry::Count)] = {};
    void* m_wideSlot[static_cast<int>(apl::DecoderEntry::Count)] = {};
    bool m_wide = false;
    // The description other threads read without the lock: a load publishes
    // the record it reads, and FreeInfo only retires it.
    PublishedRecord<apl::PlugInInfo> m_info{FreeRecord, SameRecord};
};
