// The raw camera file reader of the raw decoder plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/plugins/common/codec.h"

namespace aplk {

int ProbeRaw(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);

}  // namespace aplk
