// Fuzzes one archive format reader of the archive plug-in (APL_FUZZ_FORMAT):
// listing every member and reading its data from the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/plugins/archive/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<apla::Member> members;
    apla::ListMemory(data, size, apla::Format::APL_FUZZ_FORMAT, &members);
    for (const apla::Member& m : members) (void)apla::IsSafeMemberPath(m.path);
    return 0;
}
