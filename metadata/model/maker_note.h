// Makers' notes decoded through exiv2 into parallel label and value texts,
// with the maker kind of the camera's make. Lens fields are written as lens
// tokens (see lens_tables.h) when the lens is in the maker's table, and left
// without a value otherwise.
#pragma once

#include "metadata/model/exif_metadata.h"
#include "platform/system/wintypes.h"

#include <cstdint>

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

// Canon cameras also store the lens type number in their camera-info block
// (makers'-note tag 0x000D), big-endian 16 bits at an offset that depends on
// the model. exiv2 decodes no camera-info fields, so the offsets are known
// by registration: model names compare without regard to case and outer
// blanks; an offset of -1 removes a model. None are registered by default.
void SetCanonCameraInfoLensOffset(std::string_view model, long offset);
// The lens type number of a camera-info block of the model; false for an
// unregistered model, a block too short for the offset, or the value 0.
bool CanonCameraInfoLensType(std::string_view model, const std::uint8_t* block, std::size_t size, std::uint16_t* id);

// The label shown for one decoded makers'-note field. Every row label goes
// through here: today it is the field's label as exiv2 gives it (or the key's
// own text when exiv2 has none); once the resource library carries string ids
// for these labels, this is the one place that loads them from the resource
// module. tagKey is the field's key ("Exif.CanonCs.LensType").
std::string MakerNoteLabelText(std::string_view tagKey, std::string_view decoderLabel, sys::HMODULE resourceModule);

// Decodes the makers' note of an EXIF table into parallel label and value
// texts and the maker kind (13 to 23, -1 for a make without a kind).
//
// The note is item 37500 of the table. A table read from a file carries its
// EXIF block (GetRawBlock) and is decoded from it; a table built in memory is
// decoded from the item's bytes placed at position, the offset the note had
// from the start of its TIFF header (see EncodeMakerNote). imageWord is the
// byte-order word of that case (1 little-endian, 0 big-endian); jpg tells
// that the table came from a JPEG file (recorded only: positions are already
// TIFF-relative here). flag is accepted for the callers and has no effect.
//
// On success outBlock (when given) receives a self-contained re-encoding of
// the note (a small TIFF stream of make, model, ISO speed and the note, which
// EncodeMakerNote decodes at position 0) when the note cannot be decoded
// again from its own bytes and position: when it was decoded from the
// table's block and the note's offset there is not the position given.
// Otherwise (also for a table built in memory, whose bytes and position are
// what the caller keeps) it is left empty. outLength mirrors its size.
//
// False when there is no table, no note, no make, or nothing decodable; the
// tables then hold whatever was decoded before a fault.
bool DecodeMakerNote(const ExifMetadata* exif, long position, std::vector<std::string>* labels,
                     std::vector<std::string>* values, sys::HMODULE resourceModule, int* makerKind,
                     std::uint32_t imageWord, bool jpg, int flag, std::vector<std::uint8_t>* outBlock,
                     std::uint32_t* outLength);

// Decodes a makers' note given as bytes: the note of a camera of the make
// and model, which sat at position (from the start of its TIFF header) in a
// stream of the byte order byteOrderWord (1 "II", 0 "MM"). Bytes that are
// themselves a TIFF stream at position 0 (the re-encoded form above) are
// decoded as they stand. Fills labels, values and the maker kind as
// DecodeMakerNote does; when exif is given, the note is written into it as
// item 37500 (with make and model when it has none) and the table keeps the
// re-encoded stream as its block so that it decodes again. When flag is
// non-zero and outBuffer is given, outBuffer receives the re-encoded stream.
// The EXIF table's ISO speed (34855) is handed to the decoder (Canon notes
// need it). Returns non-zero on success.
int EncodeMakerNote(ExifMetadata* exif, const std::uint8_t* note, std::uint32_t length, std::string_view make,
                    std::string_view model, long position, std::uint32_t byteOrderWord, sys::HMODULE resourceModule,
                    std::vector<std::string>* labels, std::vector<std::string>* values, int* makerKind, int flag,
                    std::vector<std::uint8_t>* outBuffer, std::uint32_t* outLength);
