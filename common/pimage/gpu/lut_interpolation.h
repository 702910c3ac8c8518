// Colour lookup grids of one to eight inputs evaluated on the processor, in
// 16-bit fixed point or in float: linear for one input, bilinear for two,
// tetrahedral (or trilinear) for three, and for four to eight inputs the
// routine of one input fewer on the two slices around the first input,
// joined linearly. The arithmetic is Little CMS 2's, kept apart from any
// colour-management context.
#pragma once

#include <cstdint>

namespace pgpu {

inline constexpr uint32_t kLutInterpFloat = 0x1;       // float table and values
inline constexpr uint32_t kLutInterpTrilinear = 0x100;  // trilinear for three inputs
inline constexpr uint32_t kLutMaxInputs = 8;
inline constexpr uint32_t kLutMaxOutputs = 128;  // outputs of one slice evaluation

struct LutInterpParams;
// Evaluates one input vector into nOutputs values: uint16_t or float
// vectors, as the record's flags say.
using LutInterpolate = void (*)(const void* in, void* out, const LutInterpParams* p);

struct LutInterpParams {
    uint32_t flags;
    uint32_t nInputs;
    uint32_t nOutputs;
    uint32_t nSamples[kLutMaxInputs];
    uint32_t domain[kLutMaxInputs];  // nSamples - 1
    // Element strides: opta[0] = nOutputs, opta[i] = opta[i - 1] x
    // nSamples[nInputs - i] (the last input varies fastest).
    uint32_t opta[kLutMaxInputs];
    const void* table;  // owned by the caller
    LutInterpolate interpolate;
};

// A record for the grid (made with malloc, freed with free by the caller;
// the table stays the caller's). Null, with a debugger line, for more than
// eight inputs or a combination without a routine; null for a failed
// allocation.
LutInterpParams* ComputeLutInterpParams(uint32_t nSamples, uint32_t nInputs, uint32_t nOutputs, const void* table,
                                        uint32_t flags);
LutInterpParams* ComputeLutInterpParamsEx(const uint32_t nSamples[], uint32_t nInputs, uint32_t nOutputs,
                                          const void* table, uint32_t flags);

}  // namespace pgpu
