// The host records handed to a plug-in's Init: the wide HostInfo (filled once
// at start-up) and the narrow HostInfoA built from it for every narrow Init.
#pragma once

#include <cstdint>
#include <string>

#include "platform/plugins/abi/plugin_abi.h"

// Fills every byte from offset 4 to the end with pseudo-random values, then
// the zero field, the host-proof call-back and the two texts (the company
// name cut to 15 characters, the product name to 39).
void FillHostInfo(apl::HostInfo* info, std::int32_t hostFlags, const std::string& company,
                  const std::string& product);
// A new narrow record: zeroed, random filler, zero field and call-back, then
// the texts (company at most 31 bytes, product at most 15).
void BuildHostInfoA(const apl::HostInfo& info, apl::HostInfoA* out);

// The call-back plug-ins use to prove they run inside this host: a 32-bit
// value computed from the given text and the host's company text.
std::uint32_t HostProof(const char* text);
void SetHostProofText(const std::string& text);
