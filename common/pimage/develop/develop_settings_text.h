// The develop settings text: the one textual form of a complete or partial
// set of develop settings, carried by decoded images, assets, presets, the
// clipboard and batch processing. It is a command document "Develop" with
// one typed, keyed parameter per setting:
//
//   <?xml version="1.0"?><command><name>Develop</name><parameters>
//   <string id="Platform">Windows</string><int id="Exposure.Active">1</int>...
//
// Keys are the group's name, a point and the field's name; entries of the
// selective-adjustment groups add their index ("TuningBrushes.[3].Exposure")
// and strokes a second one ("TuningBrushes.[3][0]"). "float" values keep six
// decimals and arrays six significant digits. Texts of earlier versions in
// flat keys are read through develop_legacy_settings.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/pimage/filters/develop/develop_params.h"

class COBRAXXMLParser;

// Replaces `text` by the settings text of `params` holding "Platform" and the
// keys `flags` selects. Always true.
bool WriteDevelopSettings(const CDevelopParams& params, const DevelopGroupFlags& flags, std::string& text);
// Every group (the settings object's own "write settings").
bool WriteDevelopSettings(const CDevelopParams& params, std::string& text);
// The twelve curve keys of one tuning entry.
void WriteSelectiveAdjustmentCurves(COBRAXXMLParser& doc, const CSelectiveAdjustmentGroup& group, int entry,
                                    std::string_view groupName);

// Reads a settings text into `params` (normally new or reset: fields whose
// keys are absent keep their values) and reports in `flags` the groups the
// text carried: cleared first, then a flag per group found (per key for the
// exposure group, per part for the style group). A text in the older flat
// keys is converted instead, and `flags` then stays as the caller set it
// (but for the colour profile). False when the text is not XML: nothing
// changed. Unknown keys, and keys in an element of another kind, are
// ignored; values that are not finite numbers count as absent, and arrays
// longer than the field they go to are refused.
bool ReadDevelopSettingsGroups(std::string_view text, CDevelopParams& params, DevelopGroupFlags& flags);
// The same without the report.
bool ReadDevelopSettings(std::string_view text, CDevelopParams& params);
// The "LensDistortion.Version" of a text; -1 when the text is not XML or has
// no such key.
std::int32_t ReadLensDistortionVersion(std::string_view text);
