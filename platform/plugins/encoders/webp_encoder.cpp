// WebP through libwebp's advanced interface: B,G,R(,A) rows are imported as
// they are; lossless or lossy with the block's quality and method.
#include <webp/encode.h>

#include <algorithm>

#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

struct WriterContext {
    Bytes* out;
};

int Write(const std::uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* c = static_cast<WriterContext*>(picture->custom_ptr);
    c->out->insert(c->out->end(), data, data + size);
    return 1;
}

int Report(int percent, const WebPPicture* picture) {
    return static_cast<Progress*>(picture->user_data)->Report(percent, 100) ? 1 : 0;
}

}  // namespace

int EncodeWebp(const PageView& page, const apl::WebpEncodeParams& params, Progress& progress, Bytes* out) {
    if (page.Format() != kPfBgr24 && page.Format() != kPfBgra32) return apl::kIeErrPixelFormat;
    if (page.Width() > WEBP_MAX_DIMENSION || page.Height() > WEBP_MAX_DIMENSION) return apl::kIeErrTooLarge;
    WebPConfig config;
    if (!WebPConfigInit(&config)) return apl::kIeErrCodec;
    config.lossless = params.lossless ? 1 : 0;
    config.quality = static_cast<float>(std::clamp(params.quality, 0, 100));
    config.method = std::clamp(params.method, 0, 6);
    if (config.lossless) config.exact = 1;  // keep the colour under transparent pixels
    if (!WebPValidateConfig(&config)) return apl::kIeErrBadParams;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return apl::kIeErrCodec;
    picture.use_argb = config.lossless;
    picture.width = page.Width();
    picture.height = page.Height();
    // The rows top-down and contiguous, as the import wants them.
    const int channels = page.Format() == kPfBgra32 ? 4 : 3;
    Bytes rows(static_cast<std::size_t>(page.Width()) * channels * static_cast<std::size_t>(page.Height()));
    for (int y = 0; y < page.Height(); ++y)
        std::copy_n(page.Row(y), static_cast<std::size_t>(page.Width()) * channels,
                    rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * page.Width() * channels));
    const int stride = page.Width() * channels;
    int ok;
    if (channels == 4 && page.AlphaMeaningful())
        ok = WebPPictureImportBGRA(&picture, rows.data(), stride);
    else if (channels == 4)
        ok = WebPPictureImportBGRX(&picture, rows.data(), stride);
    else
        ok = WebPPictureImportBGR(&picture, rows.data(), stride);
    if (!ok) {
        WebPPictureFree(&picture);
        return apl::kIeErrNoMemory;
    }
    out->clear();
    WriterContext context{out};
    picture.writer = Write;
    picture.custom_ptr = &context;
    picture.progress_hook = Report;
    picture.user_data = &progress;
    const int encoded = WebPEncode(&config, &picture);
    const WebPEncodingError error = picture.error_code;
    WebPPictureFree(&picture);
    if (encoded) return 0;
    return error == VP8_ENC_ERROR_USER_ABORT ? apl::kIeErrCancelled : apl::kIeErrCodec;
}

}  // namespace aple

#include <webp/mux.h>

#include "metadata/model/metadata_item.h"

namespace aple {

int EmbedWebpProfile(Bytes& bytes, void* metadata) {
    if (!metadata) return 0;
    MetadataItemPtr icc(static_cast<CMetadataList*>(metadata)->FindItem(MDK_ICC));
    if (!icc || !icc->GetBytes() || icc->GetDataLength() == 0) return 0;
    const WebPData input{bytes.data(), bytes.size()};
    WebPMux* mux = WebPMuxCreate(&input, 1);
    if (!mux) return apl::kIeErrMetadata;
    const WebPData profile{icc->GetBytes(), icc->GetDataLength()};
    WebPData assembled{nullptr, 0};
    const bool ok = WebPMuxSetChunk(mux, "ICCP", &profile, 1) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    if (!ok) return apl::kIeErrMetadata;
    bytes.assign(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return 0;
}

}  // namespace aple
