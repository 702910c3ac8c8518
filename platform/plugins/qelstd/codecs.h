// The format readers of the standard decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/plugins/common/codec.h"

namespace aplk {

int ProbePng(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);
int ProbeTiff(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);
int ProbeGif(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);
int ProbeBmp(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);
int ProbeWebp(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);
int ProbeHeif(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);

}  // namespace aplk
