// The page decoder of one open image: it asks the decoder plug-in for a page
// (in one call or progressively, a few rows at a time) and brings the result
// into bitmaps: the 8-bit-per-channel bitmap that is drawn and, when the
// decoder delivered 16 bits per channel, the deep bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "common/pimage/bitmap/dib_convert.h"
#include "platform/plugins/abi/decoder_abi.h"

class ID_PlugIn;

// PageDecodeRequest::flags.
inline constexpr std::uint32_t kPageRequestTopDown = 0x01;
inline constexpr std::uint32_t kPageRequestForcePalette = 0x02;
inline constexpr std::uint32_t kPageRequestRasterizeVector = 0x04;
inline constexpr std::uint32_t kPageRequestHighQuality = 0x08;
inline constexpr std::uint32_t kPageRequestSupersampleVector = 0x10;
inline constexpr std::uint32_t kPageRequestAlpha = 0x20;

struct PageDecodeRequest {
    std::int32_t page = 0;
    std::int32_t targetWidth = 0, targetHeight = 0;
    std::int32_t developWidth = 0, developHeight = 0;
    std::int32_t imageWidth = 0, imageHeight = 0;
    std::int32_t bitsPerPixel = 24;
    std::int32_t paletteMode = 1;
    double gamma = 1.0;
    std::uint32_t flags = kPageRequestSupersampleVector;  // kPageRequest*
    std::int32_t kind = 1;
    std::int32_t kind2 = 1;
    ProgressProc progress = nullptr;
    void* progressData = nullptr;
    std::int32_t keepDeep = 0;
    std::u16string developSettings;
    std::int32_t rawDefaults = 0;
    std::int32_t rawDecoder = 0;
    std::int32_t decoderFlag8 = 0;
    std::int32_t isRaw = 0;
    // Read back from raw decodes.
    std::u16string cameraProfileName;
    float rawFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class PageDecoder {
public:
    PageDecoder(ID_PlugIn* decoder, apl::ImageHandle handle);
    ~PageDecoder();
    PageDecoder(const PageDecoder&) = delete;
    PageDecoder& operator=(const PageDecoder&) = delete;

    // One-call decoding into the result bitmaps: 0 or a negative code.
    std::int32_t DecodePage(PageDecodeRequest& request, int boxWidth, int boxHeight);
    // Progressive decoding: 0 or a code.
    std::int32_t StartDecode(PageDecodeRequest& request, int boxWidth, int boxHeight);
    std::int32_t Step(int rows, std::int32_t* outCount, sys::RECT* rect);
    // 0 to 10000 (finished).
    int GetProgress(bool allPages) const;
    sys::RECT GetDecodedRect() const;
    bool IsAutoRotated();
    void ClearResults();

    CDIBPtr m_dib;
    CDIBPtr m_deepDib;
    bool HasDeep() const { return !m_deepDib.IsEmpty(); }
    // Result bits apl::kResultBitA, kResultBitB and kResultRotated of the
    // decoder's page decode.
    std::uint32_t m_resultFlags = 0;
    // Start bits apl::kDecodeBitA, kDecodeBitB and kDecodeBitC of a
    // progressive start.
    std::uint32_t m_startFlags = 0;

private:
    std::int32_t TakeDIB(sys::HGLOBAL block, const PageDecodeRequest& request);

    ID_PlugIn* m_decoder;
    apl::ImageHandle m_handle;
    bool m_progressive = false;
    apl::DecodeInfo m_info{};
    apl::DecodeStep m_step{};
    int m_rowsDone = 0;
    int m_progress = 0;
    bool m_finished = false;
};

// A smaller copy of an 8, 24 or 32-bpp bitmap, each target pixel the average
// of the source pixels it covers; the source itself when it already fits.
CDIBPtr ShrinkDIBToFit(const CDIBPtr& source, int width, int height);
