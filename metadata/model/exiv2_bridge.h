// Internal glue between the model and exiv2 (never included by users of the
// model): one-time set-up, log routing and value conversion.
#pragma once

#include <exiv2/exiv2.hpp>

#include <string>

namespace mdmodel {

// Routes exiv2's warnings and errors to the debug channel, once per process.
void InitExiv2();
// Logs why a read or write failed (prefix and the exception text).
void LogFailure(const char* where, const std::string& what);

}  // namespace mdmodel

class ExifMetadata;
class IptcMetadata;
void FillExifTable(ExifMetadata& table, const Exiv2::ExifData& data);
void FillIptcTable(IptcMetadata& table, const Exiv2::IptcData& data);
void IptcTableToExiv2(const IptcMetadata& table, Exiv2::IptcData& data);
void ExifTableToExiv2(const ExifMetadata& table, Exiv2::ExifData& data);
