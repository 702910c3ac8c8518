// Makers'-note lens names: one table per maker word ("CANON", "NIKON",
// "PENTAX", "SAMSUNG", "SONY"), sorted by id, where one id may have a run of
// rows (the first row is the name shown; the others count as alternatives).
//
// The tables start from a handful of fixed rows and are completed from
// exiv2's own lens knowledge on first use; the Nikon table also learns the
// lenses exiv2 identifies while makers' notes are decoded.
//
// Lens tokens, the stored form of a makers'-note lens field:
//   "%s_%d"      16-bit makers, e.g. CANON_4, SONY_65535
//   "%s_%lX-%lX" Nikon: NIKON_<high 32 bits>-<low 32 bits>, e.g. NIKON_0-E112
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct LensNameEntry {
    std::uint64_t id;
    std::string name;
};

// Index of the first row of the id's run, or -1 (unknown maker word or id).
int FindLensIndex(std::string_view maker, std::uint16_t id);
int FindNikonLensIndex(std::uint64_t key);
// Rows from index on with the same id (at least 1); 0 for an unknown maker
// word or an index outside the table. Maker "NIKON" counts the Nikon table.
int CountLensAlternatives(std::string_view maker, int index);
// The row at an index; empty when outside.
std::string GetLensName(std::string_view maker, int index);
int GetLensTableSize(std::string_view maker);

// The name for a token, with " or Other Lens" when asked and the id has
// alternatives; the text unchanged when it is no resolvable token.
std::string ResolveLensToken(std::string_view text, int withAlternatives);
std::string ResolveNikonLensToken(std::string_view text, int withAlternatives);
// Either form (the callers' entry point for a stored lens field).
inline std::string LookupMakerLensName(std::string_view text, int flag) {
    return text.substr(0, text.find('_')).size() == 5 && (text[0] == 'N' || text[0] == 'n')
               ? ResolveNikonLensToken(text, flag)
               : ResolveLensToken(text, flag);
}
// Every candidate name of a token's id, joined with " | ".
std::string LookupMakerLensCandidates(std::string_view text, int flag);

std::string MakeLensToken(std::string_view maker, std::uint16_t id);
std::string MakeNikonLensToken(std::uint64_t key);

// Adds a Nikon lens found while decoding (no effect when the key is known).
void LearnNikonLens(std::uint64_t key, std::string_view name);
// Names written with a blank on each side of every hyphen and slash between
// words or numbers ("18-55mm F3.5-5.6" -> "18 - 55mm F3.5 - 5.6").
std::string SpaceSeparators(std::string_view name);
