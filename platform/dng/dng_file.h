// What the program reads of a DNG file beside its pixels: the opcode lists,
// through libtiff, whose tag table learns the three opcode-list tags here.
#pragma once

#include "platform/dng/dng_warp_rectilinear.h"

#include <filesystem>
#include <vector>

namespace dng {

// Teaches libtiff the opcode-list tags (for reading and for writing them);
// once per process, keeping any tag extender installed before.
void RegisterOpcodeListTags();

// The bytes of an opcode-list tag (kTagOpcodeList1..3) of the file's first
// image or of its sub-images, first found; false when the file does not open
// as TIFF or holds no such tag.
bool ReadOpcodeList(const std::filesystem::path& file, uint32_t tag, std::vector<uint8_t>* bytes);

// The rectilinear warp the file's third opcode list carries (the lens
// correction applied after demosaicing); false when it carries none or the
// list is damaged.
bool ReadWarpRectilinear(const std::filesystem::path& file, dng_warp_params_rectilinear* warp);

}  // namespace dng
