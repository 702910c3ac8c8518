// The binary DIB record (width, height, bits per pixel, stride, compression,
// then the rows bottom-up) through a cereal binary archive, and the
// single-bitmap swap file made of one record.
#pragma once

#include <cstdint>
#include <filesystem>

#include <cereal/archives/binary.hpp>

#include "common/pimage/bitmap/dib.h"

// Pixel formats a record may hold: 24-bit, 64-bit, 8-bit grey, 16-bit grey, 32-bit.
bool IsArchivableDIB(const CDIBPtr& dib);

// Writes one record; throws cereal::Exception on a short write. The bitmap
// must be archivable.
void WriteDIBRecord(cereal::BinaryOutputArchive& ar, const CDIBPtr& dib);

// Reads one record into a new bitmap (CDIBFactory::GetDIBFromArchive).
// `available` is the number of bytes left in the source: a record announcing
// more pixels than that is refused before anything is allocated. Empty on a
// refused or short record.
CDIBPtr ReadDIBRecord(cereal::BinaryInputArchive& ar, std::uint64_t available);

// One record in a file of its own; false (and no file) when the format cannot
// be archived or the write fails.
bool WriteDIBArchiveFile(const CDIBPtr& dib, const std::filesystem::path& path);
// Reads such a file back; empty on any failure.
CDIBPtr ReadDIBArchiveFile(const std::filesystem::path& path);
