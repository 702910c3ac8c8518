// What the plug-ins' seed generators share: their command line
// (`<program> <format> <folder>`) and the writing of the seed files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace seedfiles {

using Bytes = std::vector<std::uint8_t>;
using Seeds = std::vector<std::pair<const char*, std::function<Bytes()>>>;

// Writes into the folder every seed of the format that `seedsOf` lists and
// `keep` (when given) accepts; an empty seed (a variant nothing here writes)
// is left out. 2 for a wrong command line or a format without seeds, 1 when
// a file cannot be written, else 0.
inline int Main(int argc, char** argv, const std::function<Seeds(const std::string&)>& seedsOf,
                const std::function<bool(const char* name, const Bytes&)>& keep = {}) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <format> <folder>\n", argv[0]);
        return 2;
    }
    const Seeds seeds = seedsOf(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds for %s\n", argv[1]);
        return 2;
    }
    for (const auto& [name, make] : seeds) {
        const Bytes bytes = make();
        if (bytes.empty() || (keep && !keep(name, bytes))) continue;
        std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}

}  // namespace seedfiles
