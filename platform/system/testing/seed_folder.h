// What the fuzzers' seed generators share: their command line
// (`<program> [arguments...] <folder>`, the folder last) and the writing of
// one seed file.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace sys::testing {

// The folder of the command line, with a '/' after it; empty (and the usage
// written to stderr) when there are not `arguments` arguments before it.
inline std::string SeedFolder(int argc, char** argv, int arguments = 0, const char* usage = "<folder>") {
    if (argc != arguments + 2) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        return {};
    }
    return std::string(argv[argc - 1]) + "/";
}

// Writes the bytes as the file `name` of the folder; false when it cannot.
inline bool WriteSeed(const std::string& folder, const std::string& name, std::string_view bytes) {
    std::ofstream out(folder + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace sys::testing
