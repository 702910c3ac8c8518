// Stored thumbnails of the gateway: images with an alpha channel stored as
// PNG, the others as JPEG of quality 90, and packed DIBs understood on both
// sides; reading, fitting to a display size, deleting.
#include <cmath>
#include <cstring>
#include <memory>

#include "catalog/access/catalog_access.h"
#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/imaging/resize.h"
#include "platform/system/memory.h"
#include "plugins/id_plug_in.h"
#include "plugins/image_file_writer.h"
#include "plugins/plugin_manager.h"

namespace cat {

namespace {

constexpr bool ok(unsigned answer) { return answer == REQUEST_SUCCESS; }

constexpr std::uint32_t kFormatPNG = 0x474E50;
constexpr std::uint32_t kFormatJPEG = 0x47504A;

// The mode an image is stored in.
int modeOf(const CDIBPtr& image) { return image->GetBitCount() == 32 ? kThumbnailPNG : kThumbnailJPEGQuality; }

// The bytes a packed DIB of the image takes.
std::size_t packedSize(const CDIB& dib) {
    return static_cast<std::size_t>(dib.GetPaletteSize()) * 4 +
           static_cast<std::size_t>(dib.GetStride()) * static_cast<std::size_t>(dib.GetHeight()) + 40;
}

}  // namespace

bool CCatalogAccess::EncodeThumbnail(const CDIBPtr& image, std::vector<unsigned char>& bytes, int mode) {
    if (!image) return false;
    const CDIB& dib = *image;
    if (mode == kThumbnailPackedDIB) {
        HGLOBAL block = dib.CreateHGLOBAL();
        if (!block) return false;
        const auto* p = static_cast<const unsigned char*>(sys::GlobalLock(block));
        bytes.assign(p, p + packedSize(dib));
        sys::GlobalFree(block);
        return true;
    }
    std::uint32_t format = kFormatJPEG;
    std::vector<std::int32_t> params;
    std::size_t estimate = packedSize(dib);
    if (mode == kThumbnailPNG) {
        format = kFormatPNG;
        params = {12, 0, 0};
        estimate *= 2;
    } else {
        params = {36, 0, mode, 2, 1, 85, 2, 0, 0};
        const int bpp = dib.GetBitCount();
        estimate *= bpp >= 8 ? 2 : (bpp < 4 ? 8 : 4);
    }
    bytes.assign(estimate, 0);
    std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    if (EncodeDIBToBuffer(image, format, params.data(), bytes.data(), &size, nullptr, nullptr) != 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(size);
    return true;
}

int CCatalogAccess::DecodeThumbnail(const unsigned char* data, std::size_t length, CDIBPtr& image, int mode) {
    const std::shared_ptr<CDIBFactory> factory = GetDIBFactory();
    if (!data || length == 0 || !factory) return 0;
    if (mode == kThumbnailPackedDIB) {
        HGLOBAL block = sys::GlobalAlloc(0, length);
        if (block) {
            std::memcpy(sys::GlobalLock(block), data, length);
            CDIBPtr made = factory->GetDIBFromHGLOBAL(block, false);
            if (!made) return 0;
            image = made;
            return 1;
        }
        mode = kThumbnailJPEGQuality;
    }
    ID_PlugIn* decoder = PlugInManager().FindDecoder(mode == kThumbnailPNG ? kFormatPNG : kFormatJPEG);
    if (!decoder || decoder->Load() != 0) return 0;
    apl::ImageSourceDesc source{};
    source.data = data;
    source.size = static_cast<std::int32_t>(length);
    source.flags = apl::kSourceNotAFile;  // all bytes are there: no ensure call-back
    apl::ImageHandle handle{};
    if (decoder->OpenImage(&source, &handle) != 0) return 0;
    apl::ImageInfo info{};
    (void)decoder->GetImageInfo(handle, &info);
    apl::DecodeRequest request{};
    request.fitMode = 1;
    if (mode == kThumbnailPNG) request.flags = 4;
    apl::DecodeResult result{};
    const std::int32_t rc = decoder->PageDecode(handle, &request, &result);
    decoder->CloseImage(handle);
    if (rc != 0 || !result.dib) return 0;
    CDIBPtr made = factory->GetDIBFromHGLOBAL(result.dib, false);
    if (!made) return 0;
    image = made;
    return 1;
}

void CCatalogAccess::SetThumbnailInfo(std::int64_t assetId, int, const CDIBPtr& first, unsigned char embedded,
                                      const CDIBPtr& second, const CDIBPtr& third) {
    if (assetId == 0 || !first) return;
    CDBThumbnailRec records[3];
    const CDIBPtr* images[3] = {&first, &second, &third};
    int made = 0;
    for (int k = 0; k < 3; ++k) {
        const CDIBPtr& image = *images[k];
        if (!image) {
            if (k == 2) break;  // the third may be left out
            return;
        }
        const int mode = modeOf(image);
        std::vector<unsigned char> bytes;
        if (!EncodeThumbnail(image, bytes, mode)) return;  // all or nothing
        CDBThumbnailRec& r = records[k];
        r.ASSET_ID = assetId;
        r.THM_DEF_ID = k + 1;
        r.WIDTH = image->GetWidth();
        r.HEIGHT = image->GetHeight();
        r.QUALITY = mode;
        r.IS_EMBED = static_cast<signed char>(embedded);
        if (k > 0 && dataManager_) r.CLR_TRFM = dataManager_->GetColorProfileState();
        r.SetData(bytes.data(), bytes.size());
        made = k + 1;
    }
    // Definition 2 first, then 1, then 3; the answers are not checked.
    (void)rm().SetThumbnailInfo(handle_.get(), &records[1]);
    (void)rm().SetThumbnailInfo(handle_.get(), &records[0]);
    if (made == 3) (void)rm().SetThumbnailInfo(handle_.get(), &records[2]);
}

void CCatalogAccess::SetThumbnailInfo(std::int64_t assetId, const CDIBPtr& image, unsigned char embedded, bool large) {
    if (!image) return;
    const int mode = modeOf(image);
    std::vector<unsigned char> bytes;
    if (!EncodeThumbnail(image, bytes, mode)) return;
    CDBThumbnailRec r;
    r.ASSET_ID = assetId;
    r.THM_DEF_ID = large ? 3 : 2;
    r.WIDTH = image->GetWidth();
    r.HEIGHT = image->GetHeight();
    r.QUALITY = mode;
    r.IS_EMBED = static_cast<signed char>(embedded);
    if (dataManager_) r.CLR_TRFM = dataManager_->GetColorProfileState();
    r.SetData(bytes.data(), bytes.size());
    (void)rm().SetThumbnailInfo(handle_.get(), &r);
}

void CCatalogAccess::GetThumbnailInfo(std::int64_t assetId, CDIBPtr& image, int definitionId) {
    if (assetId == 0) return;
    CDBThumbnailRec r;
    if (!ok(rm().GetThumbnailInfo(handle_.get(), static_cast<std::int64_t>(definitionId), assetId, &r))) return;
    if (r.Length() == 0 || definitionId < 1 || definitionId > 3) return;
    (void)DecodeThumbnail(r.Data(), r.Length(), image, r.QUALITY);
}

void CCatalogAccess::GetThumbnailInfo(std::int64_t folderId, const std::string& fileName, CDIBPtr& image, int second) {
    if (folderId == 0 || fileName.empty()) return;
    CDBThumbnailRec r;
    const std::int64_t definition = second ? 2 : 1;
    if (!ok(rm().GetThumbnailInfo(handle_.get(), definition, folderId, fileName.c_str(), &r))) return;
    if (r.Length() == 0) return;
    (void)DecodeThumbnail(r.Data(), r.Length(), image, r.QUALITY);
}

void CCatalogAccess::GetFittedThumbnail(DirEntryRefCountPtr entry, int width, int height, CDIBPtr& image) {
    if (!entry || entry->IsWithheld(0, 1)) return;
    const std::int64_t assetId = entry->GetAssetID(0);
    if (assetId == 0) return;
    CDBThumbnailRec r;
    if (!ok(rm().GetThumbnailInfo(handle_.get(), std::int64_t{1}, assetId, &r)) || r.Length() == 0) return;
    CDIBPtr decoded;
    if (!DecodeThumbnail(r.Data(), r.Length(), decoded, r.QUALITY) || !decoded) return;
    const float scale = std::min(static_cast<float>(width) / static_cast<float>(decoded->GetWidth()),
                                 static_cast<float>(height) / static_cast<float>(decoded->GetHeight()));
    // Thumbnails are never enlarged.
    if (scale > 1.0f) {
        image = decoded;
        return;
    }
    int w = static_cast<int>(static_cast<float>(decoded->GetWidth()) * scale + 0.5f);
    int h = static_cast<int>(static_cast<float>(decoded->GetHeight()) * scale + 0.5f);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    CDIBPtr resized = ResizeDIBEx(decoded, sys::SIZE{w, h}, 1, nullptr, nullptr, 5, 1);
    if (resized) image = resized;
}

bool CCatalogAccess::DeleteAssetThumbnails(std::int64_t assetId) {
    if (assetId == 0) return false;
    for (std::int64_t definition : {3, 2, 1}) {
        CDBThumbnailRec r;
        if (!ok(rm().GetThumbnailInfo(handle_.get(), definition, assetId, &r))) continue;
        if (!ok(rm().DeleteThumbnail(handle_.get(), definition, r.THUMB_ID))) return false;
    }
    return true;
}

void CCatalogAccess::DoesThumbnailExist(std::int64_t assetId, int* exists) {
    if (assetId == 0) return;
    (void)rm().DoesThumbnailExist(handle_.get(), 1, assetId, exists);
}

bool CCatalogAccess::GetThumbnailSizes(std::vector<CDBThumbnailSize>* sizes) {
    return ok(rm().GetThumbnailSizes(handle_.get(), sizes));
}

}  // namespace cat
