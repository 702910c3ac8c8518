// JPEG reading over libjpeg-turbo, shared by the standard decoder and the raw
// decoder's embedded-preview path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/plugins/common/codec.h"

namespace aplk {

int ProbeJpeg(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);

// The libjpeg state of a decode in progress.
class JpegRead;
struct JpegReadDeleter {
    void operator()(JpegRead* r) const;
};
using JpegReadPtr = std::unique_ptr<JpegRead, JpegReadDeleter>;

// Decodes a JPEG stream into `out` (24-bit or 8-bit grey), at the smallest
// DCT scale (1, 1/2, 1/4, 1/8) that still covers reqW x reqH (0, 0 = full
// size). `scaled` tells whether a reduced scale was used. The library's
// state lives in `work` (the calling codec's) for the length of the call, so
// that a fault abandoning the call leaves it with the codec.
int DecodeJpeg(const std::uint8_t* data, std::size_t size, int reqW, int reqH, const apl::DecodeRequest* progress,
               DibBuffer& out, bool& scaled, JpegReadPtr& work);

}  // namespace aplk
