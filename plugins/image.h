// Image: the decoded image. One image file (or memory block) with its pages,
// read through a decoder plug-in into bitmaps. An Image owns an image source,
// finds the decoder that understands the source's bytes, keeps the image and
// page information the decoder reports, decodes one page or all pages in one
// call or progressively, and keeps the results per page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_convert.h"
#include "platform/plugins/abi/decoder_abi.h"
#include "plugins/image_source.h"
#include "plugins/page_decoder.h"

class ID_PlugIn;
class CMetadataList;  // filled by the metadata model
class ExifMetadata;
class IptcMetadata;
class QelMetadata;
class MediaMetadata;
namespace sys {
struct GUID;
}

struct IImage {
    // One page record, made zeroed with both bitmap handles empty.
    struct Page {
        std::int32_t width = 0, height = 0;
        std::int32_t bitsPerPixel = 0;
        void* palette = nullptr;   // HPALETTE; owned with flag 0x04
        void* metafile = nullptr;  // HENHMETAFILE; owned with flag 0x02
        std::uint32_t flags = 0;
        std::int32_t autoRotated = 0;
        std::int32_t rotation = 0;
        CMetadataList* metadata = nullptr;  // the page's items, read once (a reference)
        std::shared_ptr<ExifMetadata> exif;
        std::shared_ptr<IptcMetadata> iptc;
        std::shared_ptr<QelMetadata> qel;
        std::shared_ptr<MediaMetadata> media;
        apl::PageInfo info{};
        CDIBPtr deepDIB;
        CDIBPtr dib;
        ~Page();
    };
};

// Page flags.
inline constexpr std::uint32_t kPageDecoded = 0x001;
inline constexpr std::uint32_t kPageOwnsMetafile = 0x002;
inline constexpr std::uint32_t kPageOwnsPalette = 0x004;
inline constexpr std::uint32_t kPageScalable = 0x010;
inline constexpr std::uint32_t kPageGreyScale = 0x020;
inline constexpr std::uint32_t kPageResultA = 0x040;
inline constexpr std::uint32_t kPageResultB = 0x080;
inline constexpr std::uint32_t kPageResultC = 0x100;

// Result codes.
inline constexpr std::int32_t kImageErrState = -2;
inline constexpr std::int32_t kImageErrNoDecoder = -6;
inline constexpr std::int32_t kImageErrNoPage = -9;
inline constexpr std::int32_t kImageErrSource = -200;

struct DecodeOptions {
    std::int32_t targetWidth = 0, targetHeight = 0;
    std::int32_t bitsPerPixel = 24;
    std::int32_t paletteMode = 1;
    double gamma = 1.0;
    std::int32_t topDown = 0;
    std::int32_t highQuality = 0;
    std::int32_t forcePalette = 0;
    std::int32_t allPages = 0;
    std::int32_t rasterizeVector = 1;
    std::int32_t alphaFlag = 0;
    std::int32_t areaLimit = 0;
    std::int32_t supersampleVector = 1;
    std::int32_t kind = 1;
    std::int32_t kind2 = 1;
    ProgressProc progress = nullptr;
    void* progressData = nullptr;
    std::int32_t keepDeep = 0;
    std::int32_t rawDefaults = 0;
    std::int32_t decoderFlag8 = 0;
    std::int32_t isRaw = 0;
};

// The target size of a page fitted into a box (a side of 0 takes the
// image's); never enlarged, each side at least 1.
sys::SIZE FitSizeInBox(int boxWidth, int boxHeight, int width, int height);

class Image {
public:
    explicit Image(std::shared_ptr<ImageSource> source);
    Image(const std::string& path, int tag);
    // A raw-data resource of a module (see ResourceImageSource).
    Image(const std::u16string& name, const std::filesystem::path& module, std::uint16_t resourceId);
    Image(const std::u16string& name, const std::uint8_t* data, std::int32_t size, bool ownsData,
          bool identifyByName);
    Image();
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::int32_t Open();
    std::int32_t Close();
    std::int32_t ReadPageInfo(int page);
    std::int32_t LoadAllPageInfo();
    std::int32_t SetCurrentPage(int page);
    int GetCurrentPage() const { return m_currentPage; }
    std::int32_t GetPageCount();
    void FreePageBitmaps(int page);
    void Reset(int forgetPages);
    IImage::Page* GetPageRecord(int page);
    CDIBPtr GetDecodedDIB(int page = -1);
    CDIBPtr GetDeepDIB(int page = -1);
    CDIBPtr GetPageDIB(int page = -1);
    // Palette and metafile handles of a page (ownership stays with the page);
    // the Take forms make the page give up ownership and answer null when it
    // owns none.
    void* GetPagePalette(int page = -1);
    void* GetPageMetafile(int page = -1);
    void* TakePagePalette(int page = -1);
    void* TakePageMetafile(int page = -1);
    int GetWidth(int page = -1);
    int GetHeight(int page = -1);
    int GetOriginalWidth(int page = -1);
    int GetOriginalHeight(int page = -1);
    int GetBitsPerPixel(int page = -1);
    int GetPageBitCount(int page = -1);
    bool IsHighBitDepth(int page = -1);
    bool IsGreyScalePage(int page = -1);
    bool GetPageResultBitA(int page = -1);
    bool GetPageResultBitB(int page = -1);
    bool GetPageResultBitC(int page = -1);
    bool IsPageAutoRotated(int page = -1);
    bool IsPageReady(int page = -1);
    bool IsFullSizeDecoded(int page = -1);
    std::uint32_t GetInfoFlags();
    bool IsMultiPage();
    bool IsAnimated();
    bool HasMosaicPages();
    std::uint32_t GetPageInfoFlags(int page = -1);
    int GetFrameDelay(int page = -1);
    std::uint32_t GetFormatId();
    bool IsQELCFile();
    bool IsLayeredOrAlphaFormat();
    bool IsRawFile();
    bool SupportsProgressiveDecode();
    bool IsReadable();
    std::int32_t GetDecodeKind() const { return m_decodeKind; }
    const apl::ImageSourceDesc* GetSourceDesc() const { return &m_sourceDesc; }
    std::int32_t GetLastError() const { return m_lastError; }
    ID_PlugIn* GetDecoder() const { return m_decoder; }
    bool IsOpen() const { return m_decoderHandle != nullptr; }

    // Decoding.
    int Decode(const DecodeOptions& options);
    int StartDecode(const DecodeOptions& options);
    int DecodeStep(std::int32_t rows, std::int32_t* outCount, sys::RECT* rect);
    int EndDecode(int clearIfIncomplete);
    bool IsDecoding() const { return m_job != nullptr; }
    bool IsDecodeComplete();
    int GetDecodeProgress();
    std::uint32_t GetDecodeTime() const { return m_job ? 0 : m_decodeTime; }
    sys::RECT GetDecodedRect();
    int EnsureDisplayDIB(int page = -1);

    // ---- metadata, audio, colour profiles, develop settings, in-memory pages ----
    // A new reference to a list (the caller releases it): with no kinds the
    // page's cached list of all items itself, else a new list holding the
    // first item of each asked kind. Null when the page does not exist.
    CMetadataList* GetPageMetadata(int page, int count, const sys::GUID* kinds);
    void ReleasePageMetadata(int page);
    std::shared_ptr<ExifMetadata> GetExifMetadata(int page = -1);
    std::shared_ptr<IptcMetadata> GetIptcMetadata(int page = -1);
    std::shared_ptr<QelMetadata> GetQelMetadata(int page = -1);
    std::shared_ptr<MediaMetadata> GetMediaMetadata(int page = -1);
    CMetadataList* GetNestedMetadataList(int page = -1);
    // Texts of the page-properties and text-note items; null without one
    // (valid until the next call).
    const std::u16string* GetPageXmlText(int page = -1);
    const std::u16string* GetTextNote(int page = -1);
    bool HasAudio();
    bool HasTextNote();
    bool HasExif();
    bool HasIptc();
    bool HasMediaMetadata();
    bool HasImageMetadataKind(const sys::GUID& kind);
    bool HasPageMetadataKind(const sys::GUID& kind);
    bool HasColorProfile();
    int SaveAudioToFile(const std::string& path);
    int SaveColorProfileToFile(const std::string& path);
    int GetRawRotateInfo(void* a, void* b);
    void SetDevelopSettingsString(const std::u16string* text, std::int32_t length);
    const std::u16string& GetDevelopSettings() const { return m_developSettings; }
    bool HasDevelopSize() const { return m_developSize.cx != 0 || m_developSize.cy != 0; }
    bool UsesDevelopSize() const { return HasDevelopSize() && m_useDevelopSize; }
    void SetUseDevelopSize(int on) { m_useDevelopSize = on; }
    const std::string* GetDevelopProfilePath();
    void SetDevelopProfilePath(const std::string* text, int fromDevelopSettings);
    const std::u16string& GetCameraProfileName() const { return m_cameraProfileName; }
    int GetRawFactors(float out[4]) const;
    bool IsRawInfoValid() const { return m_rawInfoValid != 0; }
    int SetFromDIB(const CDIBPtr& bitmap, const sys::SIZE* fullSize = nullptr);
    int Rotate(int degrees);
    int GetDecodedRotation();
    double GetDecodeScale(int page = -1);
    double GetDecodeScaleX(int page = -1);
    double GetDecodeScaleY(int page = -1);
    bool IsSameSource(const ImageSource* other) const;
    std::shared_ptr<ImageSource> GetSource() const { return m_source; }
    // The format's description, or "Unknown".
    std::u16string GetFormatDescription();
    // The decoder's message for the last error.
    std::u16string GetErrorText();
    // "Millions of colours", "256 grey levels"... of the current page.
    std::string DescribePageColours();
    // The format's code in capitals ("PDF" for "PSF"); empty when no
    // decoder lists the format.
    static std::string FormatIdToText(std::uint32_t formatId);
    // The describing text of an image for lists and tooltips, lower case:
    // "[folder/]title (3@640x480x24b description)".
    static std::string FormatImageInfoText(const std::string* sourcePath, std::uint32_t formatId, int width,
                                           int height, int bitsPerPixel, int pages, bool parentheses,
                                           bool withFolder, bool withFormat);
    void SetLastError(std::int32_t code) { m_lastError = code; }

private:
    bool KindListed(const apl::ImageInfo* info, const apl::PageInfo* page, const sys::GUID& kind) const;
    bool HasKind(const sys::GUID& kind);
    void ParseStandardMetadata(IImage::Page* page, CMetadataList* list);
    std::u16string m_pageXmlText;
    std::u16string m_textNote;
    std::string m_developProfilePath;
    bool m_developProfileCached = false;

    void Init();
    int PageIndex(int page) const { return page < 0 ? m_currentPage : page; }
    IImage::Page* PageAt(int page);
    // Whether the page exists and has `flag` among its flags.
    bool PageHasFlag(int page, std::uint32_t flag);
    void EnsureInfo();
    void FillRequest(PageDecodeRequest& request, const DecodeOptions& options, int page, bool progressive);
    int StartPageDecode();
    void TakeResults(IImage::Page* page, bool owned);

    std::int32_t m_littleEndian = 1;
    std::shared_ptr<ImageSource> m_source;
    std::int32_t m_sourceOpen = 0;
    std::recursive_mutex m_lock;
    ID_PlugIn* m_decoder = nullptr;
    apl::ImageHandle m_decoderHandle = nullptr;
    apl::ImageInfo m_info{};
    std::int32_t m_infoKnown = 0;
    apl::ImageSourceDesc m_sourceDesc{};
    std::unique_ptr<PageDecoder> m_job;
    std::int32_t m_allPagesKnown = 0;
    std::unique_ptr<DecodeOptions> m_progressiveOptions;
    std::uint32_t m_decodeTime = 0;
    std::int32_t m_lastError = 0;
    std::int32_t m_currentPage = 0;
    std::vector<std::unique_ptr<IImage::Page>> m_pages;
    std::int32_t m_tag = 0;
    std::u16string m_developSettings;
    std::u16string m_cameraProfileName;
    std::int32_t m_rawInfoValid = 0;
    std::int32_t m_rawFactorsValid = 0;
    float m_rawFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t m_decodeKind = -1;
    sys::SIZE m_developSize{0, 0};
    sys::SIZE m_decoderSize{0, 0};
    std::int32_t m_useDevelopSize = 1;
};
