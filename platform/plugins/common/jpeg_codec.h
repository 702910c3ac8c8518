// JPEG reading over libjpeg-turbo, shared by the standard decoder and the raw
// decoder's embedded-preview path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/plugins/common/codec.h"

namespace aplk {

int ProbeJpeg(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);

// Decodes a JPEG stream into `out` (24-bit or 8-bit grey), at the smallest
// DCT scale (1, 1/2, 1/4, 1/8) that still covers reqW x reqH (0, 0 = full
// size). `scaled` tells whether a reduced scale was used.
int DecodeJpeg(const std::uint8_t* data, std::size_t size, int reqW, int reqH, const apl::DecodeRequest* progress,
               DibBuffer& out, bool& scaled);

}  // namespace aplk
