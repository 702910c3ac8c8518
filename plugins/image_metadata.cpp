// Image: everything that is not decoding pixels. Page metadata read through
// the decoder and cached per page (with the parsed EXIF, IPTC and own
// tables), the audio annotation and the embedded colour profile, the develop
// settings that travel with an image, one-page images made from a bitmap,
// turning a decoded page, and the scale between decoded and full size.
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "core/xml/develop_settings_text.h"
#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/media_metadata.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/metadata_item.h"
#include "metadata/model/qel_metadata.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "plugins/id_plug_in.h"
#include "plugins/ie_plug_in.h"
#include "plugins/image.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace {

constexpr std::int32_t kNoProfileEntry = -16;

// Holds the image open for the length of one operation when it was not.
class OpenScope {
public:
    explicit OpenScope(Image& image) : m_image(image), m_opened(!image.IsOpen()) {
        if (m_opened) m_result = image.Open();
    }
    ~OpenScope() {
        if (m_opened) m_image.Close();
    }
    std::int32_t Result() const { return m_result; }

private:
    Image& m_image;
    bool m_opened;
    std::int32_t m_result = 0;
};

bool KindsHold(sys::HGLOBAL block, std::int32_t count, const sys::GUID& kind) {
    if (!block || count <= 0) return false;
    const auto* kinds = static_cast<const sys::GUID*>(apl::LockBlock(block));
    bool found = false;
    for (std::int32_t i = 0; i < count && !found; ++i) found = std::memcmp(&kinds[i], &kind, sizeof kind) == 0;
    apl::UnlockBlock(block);
    return found;
}

// The text of an item of 32-bit length and narrow text.
std::u16string ItemText(const CMetadataList* list) {
    MetadataItemPtr item(list && list->GetCount() ? list->GetItem(0) : nullptr);
    if (!item || !item->GetBytes()) return {};
    const char* text = reinterpret_cast<const char*>(item->GetBytes());
    std::size_t n = item->GetDataLength();
    n = static_cast<std::size_t>(std::find(text, text + n, '\0') - text);
    return plugtext::ToWide(std::string_view(text, n));
}

}  // namespace

CMetadataList* Image::GetPageMetadata(int page, int count, const sys::GUID* kinds) {
    const int index = PageIndex(page);
    if (!PageAt(index)) {
        OpenScope open(*this);
        if (open.Result() == 0) ReadPageInfo(index);
    }
    IImage::Page* p = PageAt(index);
    if (!p) return nullptr;
    if (!p->metadata) {
        auto* list = new CMetadataList;
        {
            OpenScope open(*this);
            m_lastError = open.Result();
            if (m_lastError == 0 && m_decoder)
                m_lastError = m_decoder->GetMetadataList(m_decoderHandle, index, 0, 0, list);
        }
        // A decoder without a metadata entry leaves the file's standard
        // metadata to the metadata model, which reads it from the same bytes
        // (the sidecar of a file as well); it belongs to the first page.
        if (m_lastError == kIdMissingEntry && index == 0 && m_source && m_source->Open()) {
            std::int32_t notAFile = 0;
            const char16_t* name = m_source->GetName(&notAFile);
            MetadataListPtr read;
            if (!notAFile && name)
                read.reset(ReadMetadataFromFile(plugtext::ToNarrow(name), true));
            else if (m_source->EnsureBytes(static_cast<unsigned>(m_source->m_size)))
                read.reset(ReadMetadataFromMemory(m_source->m_data, static_cast<std::size_t>(m_source->m_size)));
            m_source->Close();
            if (read) list->AppendList(*read);
            m_lastError = 0;
        }
        p->metadata = list;  // kept even when reading failed: an empty list stands for the page
    }
    if (count <= 0 || !kinds) {
        p->metadata->AddRef();
        return p->metadata;
    }
    auto* out = new CMetadataList;
    for (int i = 0; i < count; ++i) {
        MetadataItemPtr item(p->metadata->FindItem(kinds[i]));
        if (item) out->AddItem(item.get());
    }
    return out;
}

void Image::ReleasePageMetadata(int page) {
    IImage::Page* p = PageAt(page);
    if (!p || !p->metadata) return;
    p->metadata->Release();
    p->metadata = nullptr;
}

void Image::ParseStandardMetadata(IImage::Page* page, CMetadataList* list) {
    const std::string name = m_source ? plugtext::ToNarrow(m_source->GetName(nullptr)) : std::string();
    const bool lacksNative = LacksNativeMetadataSupport(name, nullptr);
    std::shared_ptr<ExifMetadata> exif;
    std::shared_ptr<IptcMetadata> iptc;
    std::shared_ptr<QelMetadata> own;
    BuildStandardTables(list, lacksNative, &exif, &iptc, &own);
    if (!page->exif) page->exif = exif;
    if (!page->iptc) page->iptc = iptc;
    if (!page->qel) page->qel = own;
}

namespace {
const sys::GUID kStandardFive[] = {MDK_EXIF, MDK_IPTC, MDK_QEL, MDK_XMP, MDK_SAVEAS_A};
const sys::GUID kStandardSix[] = {MDK_EXIF, MDK_IPTC, MDK_QEL, MDK_XMP, MDK_SAVEAS_A, MDK_SAVEAS_B};
}  // namespace

std::shared_ptr<ExifMetadata> Image::GetExifMetadata(int page) {
    if (IImage::Page* p = PageAt(page); !p || !p->exif) {
        MetadataListPtr list(GetPageMetadata(page, 5, kStandardFive));
        if (list && (p = PageAt(page))) ParseStandardMetadata(p, list.get());
    }
    IImage::Page* p = PageAt(page);
    return p ? p->exif : nullptr;
}

std::shared_ptr<IptcMetadata> Image::GetIptcMetadata(int page) {
    if (IImage::Page* p = PageAt(page); !p || !p->iptc) {
        MetadataListPtr list(GetPageMetadata(page, 5, kStandardFive));
        if (list && (p = PageAt(page))) ParseStandardMetadata(p, list.get());
    }
    IImage::Page* p = PageAt(page);
    return p ? p->iptc : nullptr;
}

std::shared_ptr<QelMetadata> Image::GetQelMetadata(int page) {
    if (IImage::Page* p = PageAt(page); !p || !p->qel) {
        MetadataListPtr list(GetPageMetadata(page, 6, kStandardSix));
        if (list && (p = PageAt(page))) ParseStandardMetadata(p, list.get());
    }
    IImage::Page* p = PageAt(page);
    return p ? p->qel : nullptr;
}

std::shared_ptr<MediaMetadata> Image::GetMediaMetadata(int page) {
    IImage::Page* p = PageAt(page);
    if (p && p->media) return p->media;
    MetadataListPtr list(GetPageMetadata(page, 1, &MDK_MEDIA));
    if (list && list->HasKind(MDK_MEDIA))
        sys::DebugOutString("Image: media properties skipped: no media decoder writes them in this build\n");
    return nullptr;
}

CMetadataList* Image::GetNestedMetadataList(int page) {
    MetadataListPtr list(GetPageMetadata(page, 1, &MDK_NESTED));
    return FindNestedList(list.get());
}

const std::u16string* Image::GetPageXmlText(int page) {
    MetadataListPtr list(GetPageMetadata(page, 1, &MDK_PAGEPROPS));
    if (!list || list->GetCount() == 0) return nullptr;
    m_pageXmlText = ItemText(list.get());
    return &m_pageXmlText;
}

const std::u16string* Image::GetTextNote(int page) {
    MetadataListPtr list(GetPageMetadata(page, 1, &MDK_TEXTNOTE));
    if (!list || list->GetCount() == 0) return nullptr;
    m_textNote = ItemText(list.get());
    return &m_textNote;
}

bool Image::KindListed(const apl::ImageInfo* info, const apl::PageInfo* page, const sys::GUID& kind) const {
    if (info) return (info->flags & apl::kImageAskKinds) && KindsHold(info->metadataKinds, info->metadataKindCount, kind);
    return page && (page->flags & apl::kPageKinds) && KindsHold(page->metadataKinds, page->metadataKindCount, kind);
}

bool Image::HasImageMetadataKind(const sys::GUID& kind) {
    EnsureInfo();
    return KindListed(&m_info, nullptr, kind);
}

bool Image::HasPageMetadataKind(const sys::GUID& kind) {
    EnsureInfo();
    IImage::Page* p = PageAt(-1);
    return p && KindListed(nullptr, &p->info, kind);
}

bool Image::HasKind(const sys::GUID& kind) {
    EnsureInfo();
    return m_info.pageCount == 1 ? HasImageMetadataKind(kind) : HasPageMetadataKind(kind);
}

bool Image::HasAudio() { return HasKind(MDK_AUDIO); }
bool Image::HasTextNote() { return HasKind(MDK_TEXTNOTE); }
bool Image::HasExif() { return HasKind(MDK_EXIF); }
bool Image::HasIptc() { return HasKind(MDK_IPTC); }
bool Image::HasMediaMetadata() { return HasKind(MDK_MEDIA); }

const std::string* Image::GetDevelopProfilePath() {
    struct stat st;
    if (m_developProfileCached && (m_developProfilePath.empty() || ::stat(m_developProfilePath.c_str(), &st) != 0)) {
        m_developProfilePath.clear();
        m_developProfileCached = false;
    }
    if (!m_developProfileCached && !m_developSettings.empty()) {
        // The develop settings' colour-profile group is read by the develop
        // pipeline, which this build does not have yet.
        sys::DebugOutString("Image: develop colour profile skipped: no develop settings reader in this build\n");
    }
    return m_developProfileCached ? &m_developProfilePath : nullptr;
}

void Image::SetDevelopProfilePath(const std::string* text, int fromDevelopSettings) {
    m_developProfilePath.clear();
    m_developProfileCached = false;
    if (!text || text->empty()) return;
    if (fromDevelopSettings) {
        sys::DebugOutString("Image: develop colour profile skipped: no develop settings reader in this build\n");
        return;
    }
    m_developProfilePath = *text;
    m_developProfileCached = true;
}

bool Image::HasColorProfile() {
    if (GetDevelopProfilePath()) return true;
    return HasKind(MDK_ICC);
}

int Image::SaveAudioToFile(const std::string& path) {
    MetadataListPtr list(GetPageMetadata(-1, 1, &MDK_AUDIO));
    std::uint32_t length = 0;
    const std::uint8_t* data = FindAudioData(list.get(), &length);
    if (data && length > 0) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
        m_lastError = out.good() ? 0 : -1;
    }
    return m_lastError == 0 ? 1 : 0;
}

int Image::SaveColorProfileToFile(const std::string& path) {
    OpenScope open(*this);
    m_lastError = open.Result();
    if (m_lastError == 0 && m_decoder) {
        const std::u16string wide = plugtext::ToWide(std::string_view(path));
        apl::ColorProfileRequest request{};
        request.path = wide.c_str();
        m_lastError = m_decoder->GetColorProfile(m_decoderHandle, &request);
        if (m_lastError == kIdMissingEntry) m_lastError = kNoProfileEntry;
    }
    return m_lastError == 0 ? 1 : 0;
}

int Image::GetRawRotateInfo(void* a, void* b) {
    OpenScope open(*this);
    m_lastError = open.Result();
    if (m_lastError == 0 && m_decoder) m_lastError = m_decoder->GetRAWRotateInfo(m_decoderHandle, a, b);
    return m_lastError == 0 ? 1 : 0;
}

void Image::SetDevelopSettingsString(const std::u16string* text, std::int32_t length) {
    if (text && length > 0) {
        m_developSettings = text->substr(0, static_cast<std::size_t>(length));
        std::int32_t w = 0, h = 0;
        DevelopSettingsText(plugtext::ToNarrow(std::u16string_view(m_developSettings))).GetCroppedRotatedSize(w, h);
        m_developSize = sys::SIZE{w, h};
        return;
    }
    m_developSettings.clear();
    m_developSize = sys::SIZE{0, 0};
}

int Image::GetRawFactors(float out[4]) const {
    if (!m_rawFactorsValid) return 0;
    std::memcpy(out, m_rawFactors, sizeof m_rawFactors);
    return 1;
}

int Image::SetFromDIB(const CDIBPtr& bitmap, const sys::SIZE* fullSize) {
    if (bitmap.IsEmpty()) return 0;
    if (m_pages.empty()) m_pages.push_back(std::make_unique<IImage::Page>());
    IImage::Page* p = PageAt(m_pages.size() > static_cast<std::size_t>(m_currentPage) ? m_currentPage : 0);
    const BITMAPINFOHEADER& h = bitmap->GetInfo()->bmiHeader;
    const int bits = bitmap->GetBitCount();
    apl::PageInfo& info = p->info;
    info.width = fullSize ? fullSize->cx : h.biWidth;
    info.height = fullSize ? fullSize->cy : std::abs(h.biHeight);
    info.bitsPerSample = bits <= 8 ? bits : 8;
    info.samplesPerPixel = bits < 9 ? 1 : 3;
    p->width = h.biWidth;
    p->height = std::abs(h.biHeight);
    p->bitsPerPixel = bits;
    p->dib.Reset();
    p->deepDIB.Reset();
    p->palette = nullptr;
    p->flags = 0;
    m_info.width = info.width;
    m_info.height = info.height;
    m_info.bitsPerSample = info.bitsPerSample;
    m_info.samplesPerPixel = info.samplesPerPixel;
    m_info.flags = 0;
    m_info.formatId = 2;
    m_info.pageCount = 1;
    m_infoKnown = 1;
    m_currentPage = 0;
    m_allPagesKnown = 1;
    if (bitmap->Is16BitPerChannel()) {
        p->deepDIB = bitmap;
        p->dib = bitmap->GetBitCount() == 64 ? Convert64To24(bitmap) : ConvertGray16To24(bitmap);
    } else {
        p->dib = bits == 32 ? Convert32To24(bitmap) : bitmap;
    }
    if (bits <= 8) p->flags |= kPageOwnsPalette;
    p->flags |= kPageDecoded;
    return 1;
}

int Image::Rotate(int degrees) {
    IImage::Page* p = PageAt(-1);
    if (!p || p->dib.IsEmpty()) return 0;
    const CDIBPtr& src = p->dib;
    const int w = src->GetWidth(), h = src->GetHeight(), bpp = src->GetBitCount();
    if (bpp != 24 && bpp != 32 && bpp != 8) return 0;
    const bool quarter = degrees == 90 || degrees == -90 || degrees == 270;
    const int bytes = bpp / 8;
    CDIBPtr out = GetDIBFactory()->GetDIB(quarter ? h : w, quarter ? w : h, bpp, src->GetPaletteSize(),
                                         src->GetPalette(), nullptr, src->IsGray());
    if (out.IsEmpty()) return 0;
    // Rows are addressed from the top; a turn to the right (90) takes the
    // bottom-left pixel to the top-left.
    const auto at = [](const CDIBPtr& d, int x, int y, int b) { return d->GetScanLine(d->GetHeight() - 1 - y) + x * b; };
    for (int y = 0; y < out->GetHeight(); ++y) {
        for (int x = 0; x < out->GetWidth(); ++x) {
            int sx, sy;
            if (degrees == 180) sx = w - 1 - x, sy = h - 1 - y;
            else if (degrees == 90) sx = y, sy = h - 1 - x;
            else sx = w - 1 - y, sy = x;
            std::memcpy(at(out, x, y, bytes), at(src, sx, sy, bytes), static_cast<std::size_t>(bytes));
        }
    }
    p->dib = out;
    if (quarter) std::swap(p->width, p->height);
    p->rotation = (degrees + p->rotation + 360) % 360;
    return 1;
}

int Image::GetDecodedRotation() {
    IImage::Page* p = PageAt(-1);
    return p && !p->dib.IsEmpty() ? p->rotation : 0;
}

namespace {
struct Scales {
    double overall = 1.0, x = 1.0, y = 1.0;
};
}  // namespace

static Scales ComputeScales(IImage::Page* p, IImage::Page* current) {
    Scales s;
    if (!p || !current || current->info.width == 0 || current->info.height == 0) return s;
    const double iw = p->info.width, ih = p->info.height;
    if (iw == 0 || ih == 0) return s;
    const double w = p->width ? p->width : iw, h = p->height ? p->height : ih;
    if (p->rotation == 90 || p->rotation == 270) {
        s.x = h / iw;
        s.y = w / ih;
        s.overall = (w / ih + h / iw) / 2;
    } else {
        s.x = w / iw;
        s.y = h / ih;
        s.overall = (h / ih + w / iw) / 2;
    }
    return s;
}

double Image::GetDecodeScale(int page) { return ComputeScales(PageAt(page), PageAt(-1)).overall; }
double Image::GetDecodeScaleX(int page) { return ComputeScales(PageAt(page), PageAt(-1)).x; }
double Image::GetDecodeScaleY(int page) { return ComputeScales(PageAt(page), PageAt(-1)).y; }

bool Image::IsSameSource(const ImageSource* other) const {
    if (!m_source || !other) return false;
    const char16_t* a = m_source->GetName(nullptr);
    const char16_t* b = const_cast<ImageSource*>(other)->GetName(nullptr);
    return a && b && sys::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

std::u16string Image::GetFormatDescription() {
    std::u16string text;
    if (!PlugInManager().GetDecoderFormatName(&text, GetFormatId(), true)) return u"Unknown";
    return text;
}
