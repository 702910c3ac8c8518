#include "platform/dng/dng_file.h"

#include <tiffio.h>

#include <mutex>

namespace dng {

namespace {

TIFFExtendProc g_previous = nullptr;

// Opcode lists are byte blocks of any length.
const TIFFFieldInfo kOpcodeFields[] = {
    {ttag_t(kTagOpcodeList1), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("OpcodeList1")},
    {ttag_t(kTagOpcodeList2), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("OpcodeList2")},
    {ttag_t(kTagOpcodeList3), TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("OpcodeList3")},
};

void ExtendTags(TIFF* tif) {
    TIFFMergeFieldInfo(tif, kOpcodeFields, sizeof kOpcodeFields / sizeof kOpcodeFields[0]);
    if (g_previous) g_previous(tif);
}

bool TagOfDirectory(TIFF* tif, uint32_t tag, std::vector<uint8_t>* bytes) {
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, ttag_t(tag), &count, &data) != 1 || !data) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->assign(p, p + count);
    return true;
}

}  // namespace

void RegisterOpcodeListTags() {
    static std::once_flag once;
    std::call_once(once, [] { g_previous = TIFFSetTagExtender(&ExtendTags); });
}

bool ReadOpcodeList(const std::filesystem::path& file, uint32_t tag, std::vector<uint8_t>* bytes) {
    RegisterOpcodeListTags();
    if (!bytes) return false;
    TIFF* tif = TIFFOpen(file.c_str(), "rm");  // no memory mapping: a file that shrinks can't fault us
    if (!tif) return false;
    bool found = TagOfDirectory(tif, tag, bytes);
    if (!found) {
        // The raw image of a DNG is usually a sub-image of the first one.
        uint16_t subCount = 0;
        uint64_t* offsets = nullptr;
        if (TIFFGetField(tif, TIFFTAG_SUBIFD, &subCount, &offsets) == 1 && offsets) {
            const std::vector<uint64_t> subs(offsets, offsets + subCount);
            for (uint64_t offset : subs) {
                if (!TIFFSetSubDirectory(tif, offset)) continue;
                if ((found = TagOfDirectory(tif, tag, bytes))) break;
            }
        }
    }
    TIFFClose(tif);
    return found;
}

bool ReadWarpRectilinear(const std::filesystem::path& file, dng_warp_params_rectilinear* warp) {
    std::vector<uint8_t> list;
    return ReadOpcodeList(file, kTagOpcodeList3, &list) && FindWarpRectilinear(list.data(), list.size(), warp);
}

}  // namespace dng
