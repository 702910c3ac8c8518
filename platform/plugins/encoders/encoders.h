// The format writers of the standard encoder. Each writes one page (or, for
// TIFF and GIF, pages one after another) into bytes in memory; the entry
// points add the metadata and put the bytes where the host asked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/plugins/abi/encoder_abi.h"
#include "platform/plugins/encoders/page_pixels.h"

namespace aple {

using Bytes = std::vector<std::uint8_t>;

int EncodeJpeg(const PageView& page, const apl::JpegEncodeParams& params, Progress& progress, Bytes* out);
int EncodePng(const PageView& page, const apl::PngEncodeParams& params, Progress& progress, Bytes* out);
int EncodeBmp(const PageView& page, Progress& progress, Bytes* out);
int EncodeWebp(const PageView& page, const apl::WebpEncodeParams& params, Progress& progress, Bytes* out);
// HEIF and AVIF carry their metadata (EXIF, XMP, colour profile) inside the
// encoded image: `metadata` is the page's CMetadataList or null.
int EncodeHeif(const PageView& page, const apl::HeifEncodeParams& params, bool avif, void* metadata,
               Progress& progress, Bytes* out);

// Formats holding several pages: pages are added one after another.
class PageWriter {
public:
    virtual ~PageWriter() = default;
    virtual int AddPage(const PageView& page, const void* params, Progress& progress) = 0;
    virtual int Finish(Bytes* out) = 0;
};
// `multiPage`: the pages are marked as pages of one document (TIFF) or of
// an animation that loops (GIF).
std::unique_ptr<PageWriter> MakeTiffWriter(bool multiPage);
std::unique_ptr<PageWriter> MakeGifWriter(bool multiPage);

// The colour profile of a page into encoded WebP bytes (an ICCP chunk).
int EmbedWebpProfile(Bytes& bytes, void* metadata);
// The metadata of a page written into encoded JPEG, PNG, TIFF or WebP bytes
// (EXIF, IPTC, XMP and the colour profile), through the metadata model.
int WriteMetadataIntoBytes(Bytes& bytes, void* metadata);
// The same into a file on disk, rewriting it in place (SetMetadataList).
int WriteMetadataIntoFile(const std::string& path, void* metadata);

}  // namespace aple
