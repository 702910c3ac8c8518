// Display texts of coded EXIF values that the program keeps as string
// resources (exposure program: 35185 + value for 0..8; metering mode:
// 35174 + value for 0..6 and 35181 for 255).
//
// The model stays free of the user-interface toolkit: the UI installs its
// string lookup (ui::TryLoadString fits the signature) so that the texts
// follow the user's language; without one, or for an id the lookup does not
// know, the English texts kept here are used.
#pragma once

#include <cstdint>
#include <string>

using MetadataStringLoader = bool (*)(unsigned int id, std::string* out);

// Installs (or, with nullptr, removes) the string lookup. Not synchronised:
// install it once at start-up, before metadata is formatted.
void SetMetadataStringLoader(MetadataStringLoader loader);

// The text of a string id: the installed lookup's, else the built-in
// English text; empty for an id that neither knows.
std::string LoadMetadataString(unsigned int id);

// The string id of an exposure-program (34850) or metering-mode (37383)
// value; 0 for another tag or a value without a text.
unsigned int ExifValueStringId(std::uint16_t tag, long long value);
