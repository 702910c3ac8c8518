// Reads arbitrary bytes as a bitmap record.
#include <cereal/archives/binary.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/pimage/bitmap/dib_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int created = CreateDIBFactory();
    (void)created;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    cereal::BinaryInputArchive ar(in);
    GetDIBFactory()->GetDIBFromArchive(ar, false, size);
    return 0;
}
