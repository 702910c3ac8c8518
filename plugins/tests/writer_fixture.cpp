#include "plugins/tests/writer_fixture.h"

#include <lcms2.h>

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_item.h"
#include "plugins/ie_plug_in.h"
#include "plugins/plugin_manager.h"

namespace writertest {

namespace {

void WebpLossless(std::vector<std::uint8_t>& b) { reinterpret_cast<apl::WebpEncodeParams*>(b.data())->lossless = 1; }
void TiffCmyk(std::vector<std::uint8_t>& b) { reinterpret_cast<apl::TiffEncodeParams*>(b.data())->cmyk = 1; }
void TiffDeflate(std::vector<std::uint8_t>& b) {
    reinterpret_cast<apl::TiffEncodeParams*>(b.data())->compression = apl::kTiffCompressionDeflate;
}
void PngInterlaced(std::vector<std::uint8_t>& b) { reinterpret_cast<apl::PngEncodeParams*>(b.data())->interlace = 1; }
void GifInterlaced(std::vector<std::uint8_t>& b) { reinterpret_cast<apl::GifEncodeParams*>(b.data())->interlace = 1; }

}  // namespace

// Lossless formats come back exact; lossy ones within the stated limits
// (8-bit steps of R, G and B over a smooth pattern).
const std::vector<RoundTrip>& RoundTrips() {
    static const std::vector<RoundTrip> cases = {
    {"PNG", "png", Src::Bgr24, 0, 0, false, false},
    {"PNG", "png", Src::Bgra32, 0, 0, true, false},
    {"PNG", "png", Src::Rgba64, 0, 0, true, true},
    {"PNG", "png", Src::Rgb64, 0, 0, false, true, PngInterlaced},
    {"PNG", "png", Src::Grey16, 0, 0, false, true},
    {"PNG", "png", Src::Grey8, 0, 0, false, false},
    {"PNG", "png", Src::Pal8, 0, 0, false, false},
    {"PNG", "png", Src::Grey1, 0, 0, false, false},
    {"TIFF", "tif", Src::Bgr24, 0, 0, false, false},
    {"TIFF", "tif", Src::Bgra32, 0, 0, true, false, TiffDeflate},
    {"TIFF", "tif", Src::Rgba64, 0, 0, true, true},
    {"TIFF", "tif", Src::Grey16, 0, 0, false, true},
    {"TIFF", "tif", Src::Grey8, 0, 0, false, false},
    {"TIFF", "tif", Src::Pal8, 0, 0, false, false},
    {"TIFF", "tif", Src::Grey1, 0, 0, false, false},
    {"TIFF", "tif", Src::Bgr24, 1.0, 2, false, false, TiffCmyk},   // ink separations, the complement formula
    {"TIFF", "tif", Src::Rgb64, 1.0, 2, false, true, TiffCmyk},
    {"BMP", "bmp", Src::Bgr24, 0, 0, false, false},
    {"BMP", "bmp", Src::Bgra32, 0, 0, true, false},
    {"BMP", "bmp", Src::Pal8, 0, 0, false, false},
    {"BMP", "bmp", Src::Grey1, 0, 0, false, false},
    {"GIF", "gif", Src::Pal8, 0, 0, false, false},
    {"GIF", "gif", Src::Grey8, 0, 0, false, false, GifInterlaced},
    {"JPG", "jpg", Src::Bgr24, 2.5, 24, false, false},
    {"JPG", "jpg", Src::Grey8, 1.5, 12, false, false},
    {"WEBP", "webp", Src::Bgr24, 0, 0, false, false, WebpLossless},
    {"WEBP", "webp", Src::Bgra32, 0, 0, true, false, WebpLossless},
    {"WEBP", "webp", Src::Bgr24, 3.0, 40, false, false},
    {"HEIF", "heic", Src::Bgr24, 4.0, 48, false, false},
    {"AVIF", "avif", Src::Bgr24, 4.0, 48, false, false},
};
    return cases;
}

std::vector<std::uint8_t> Params(const RoundTrip& c) {
    if (!c.params) return {};
    IE_PlugIn* e = PlugInManager().FindEncoder(apl::FourCC(c.format));
    std::int32_t size = 0;
    e->GetDefaultEncodeParams(apl::FourCC(c.format), &size, nullptr);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
    e->GetDefaultEncodeParams(apl::FourCC(c.format), &size, block.data());
    c.params(block);
    return block;
}

std::vector<std::uint8_t> NamedProfile(const char* description) {
    cmsHPROFILE p = cmsCreate_sRGBProfile();
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description);
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// The metadata every save of the tests carries: an EXIF date, two IPTC
// keywords, an XMP rating and a colour profile with its description.
CMetadataList* MakeSaveMetadata() {
    auto* list = new CMetadataList;
    auto exif = std::make_shared<ExifMetadata>();
    auto* date = new ExifMetadataItem(36867, 2);
    date->SetAscii("2021:06:15 10:20:30");
    exif->Add(date);
    MetadataItemPtr exifItem(new CExifMetadataItem(exif));
    list->AddItem(exifItem.get());
    auto iptc = std::make_shared<IptcMetadata>();
    iptc->GetOrAdd(2 | (25u << 16))->SetTextList({"harbour", "evening"});
    MetadataItemPtr iptcItem(new CIptcMetadataItem(iptc));
    list->AddItem(iptcItem.get());
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
        "</rdf:RDF></x:xmpmeta>";
    MetadataItemPtr xmp(new CStringMetadataItem(MDK_XMP, packet));
    list->AddItem(xmp.get());
    const std::vector<std::uint8_t> icc = NamedProfile("Tolvex Test Profile");
    MetadataItemPtr profile(new CBlobMetadataItem(MDK_ICC, icc.data(), icc.size()));
    list->AddItem(profile.get());
    return list;
}

// Writes the test picture with MakeSaveMetadata through the writer.
std::int32_t SaveWithMetadata(const std::string& path, std::uint32_t formatId) {
    MetadataListPtr list(MakeSaveMetadata());
    const CDIBPtr dib = MakeSource(Src::Bgr24, kW, kH);
    apl::IEP_PageInfoW page{};
    page.flags = apl::kPageHasMetadata;
    page.bitmapInfo = dib->GetInfo();
    page.bits = dib->GetBits();
    page.metadata = list.get();
    CImageFileWriter writer;
    std::int32_t r = writer.Open(formatId, path);
    if (r == 0) r = writer.WritePageDIB(0, 1, &page, nullptr, nullptr, nullptr);
    if (r == 0) r = writer.Finish(nullptr, nullptr, false);
    return r;
}

std::string XmpText(const CMetadataList* list) {
    MetadataItemPtr item(list ? list->FindItem(MDK_XMP) : nullptr);
    if (!item || !item->GetBytes()) return {};
    return std::string(reinterpret_cast<const char*>(item->GetBytes()), item->GetDataLength());
}

}  // namespace writertest
