// Makers' notes decoded through exiv2 into parallel label and value texts,
// with the maker kind of the camera's make. Lens fields are written as lens
// tokens (see lens_tables.h) when the lens is in the maker's table, and left
// without a value otherwise.
#pragma once

#include "metadata/model/exif_metadata.h"

#include <string>
#include <string_view>
#include <vector>

// Maker kinds.
enum MakerKind : int {
    MAKER_NONE = -1,
    MAKER_CANON = 13,
    MAKER_CASIO = 14,
    MAKER_FUJIFILM = 15,
    MAKER_NIKON = 16,
    MAKER_OLYMPUS = 17,
    MAKER_PANASONIC = 18,
    MAKER_PENTAX = 19,
    MAKER_SONY = 20,
    MAKER_MINOLTA = 21,
    MAKER_SAMSUNG = 22,
    MAKER_SIGMA = 23,
};

// The maker kind of a camera make ("Canon", "NIKON CORPORATION" ...).
int MakerKindForMake(std::string_view make);

// Decodes the makers' note of a table read from a file (its raw block).
// False when there is no makers' note or exiv2 cannot decode it; the
// tables then hold whatever was decoded before the fault.
bool DecodeMakerNote(const ExifMetadata& exif, std::vector<std::string>* labels, std::vector<std::string>* values,
                     int* makerKind);
