// HEIF (HEVC) and AVIF (AV1) through libheif. The page goes in as
// interleaved R,G,B(,A); its colour profile, EXIF block and XMP packet are
// stored with the image.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "metadata/model/exif_metadata.h"
#include "metadata/model/metadata_item.h"
#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderFree {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};

heif_error Write(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<Bytes*>(userdata);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The bytes of the list's first item of `kind`, empty without one.
Bytes ItemBytes(void* list, const sys::GUID& kind) {
    if (!list) return {};
    MetadataItemPtr item(static_cast<CMetadataList*>(list)->FindItem(kind));
    if (!item || !item->GetBytes()) return {};
    return Bytes(item->GetBytes(), item->GetBytes() + item->GetDataLength());
}

}  // namespace

int EncodeHeif(const PageView& page, const apl::HeifEncodeParams& params, bool avif, void* metadata,
               Progress& progress, Bytes* out) {
    if (page.Format() != kPfBgr24 && page.Format() != kPfBgra32) return apl::kIeErrPixelFormat;
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    heif_error e = heif_context_get_encoder_for_format(ctx.get(), avif ? heif_compression_AV1 : heif_compression_HEVC,
                                                       &rawEncoder);
    if (e.code != heif_error_Ok || !rawEncoder) return apl::kIeErrCodec;
    std::unique_ptr<heif_encoder, EncoderFree> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), std::clamp(params.quality, 0, 100));
    heif_encoder_set_lossless(encoder.get(), params.lossless ? 1 : 0);
    const char* chroma = params.lossless || params.chroma == 2 ? "444" : params.chroma == 1 ? "422" : "420";
    heif_encoder_set_parameter_string(encoder.get(), "chroma", chroma);

    const bool alpha = page.AlphaMeaningful();
    heif_image* rawImage = nullptr;
    e = heif_image_create(page.Width(), page.Height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage);
    if (e.code != heif_error_Ok) return apl::kIeErrNoMemory;
    std::unique_ptr<heif_image, ImageFree> image(rawImage);
    e = heif_image_add_plane(image.get(), heif_channel_interleaved, page.Width(), page.Height(), 8);
    if (e.code != heif_error_Ok) return apl::kIeErrNoMemory;
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < page.Height(); ++y) {
        page.RowRgb8(y, plane + static_cast<std::size_t>(stride) * y, alpha);
        if ((y & 255) == 255 && !progress.Report(y + 1, std::int64_t{page.Height()} * 2)) return apl::kIeErrCancelled;
    }
    const Bytes icc = ItemBytes(metadata, MDK_ICC);
    if (!icc.empty()) heif_image_set_raw_color_profile(image.get(), "prof", icc.data(), icc.size());

    heif_encoding_options* options = heif_encoding_options_alloc();
    heif_image_handle* rawHandle = nullptr;
    e = heif_context_encode_image(ctx.get(), image.get(), encoder.get(), options, &rawHandle);
    heif_encoding_options_free(options);
    if (e.code != heif_error_Ok) return apl::kIeErrCodec;
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
    if (!progress.Report(std::int64_t{page.Height()} * 2, std::int64_t{page.Height()} * 2)) return apl::kIeErrCancelled;

    if (metadata) {
        const auto* list = static_cast<CMetadataList*>(metadata);
        if (auto exif = GetExifItemList(list)) {
            const std::vector<std::uint8_t> block = exif->Serialize();
            if (!block.empty()) heif_context_add_exif_metadata(ctx.get(), handle.get(), block.data(), static_cast<int>(block.size()));
        }
        const Bytes xmp = ItemBytes(metadata, MDK_XMP);
        if (!xmp.empty()) heif_context_add_XMP_metadata(ctx.get(), handle.get(), xmp.data(), static_cast<int>(xmp.size()));
    }
    out->clear();
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = Write;
    e = heif_context_write(ctx.get(), &writer, out);
    return e.code == heif_error_Ok ? 0 : apl::kIeErrWrite;
}

}  // namespace aple
