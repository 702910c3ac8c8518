// Opens hostile table, memo and index files: the engine must answer with an
// error, never crash. The input is split into the three files by two length
// prefixes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/xbase/data4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static std::string dir = [] {
        std::string t = "/tmp/xbase-fuzz-XXXXXX";
        if (!::mkdtemp(t.data())) std::abort();
        return t;
    }();
    if (size < 4) return 0;
    const size_t a = std::min<size_t>(size - 4, (data[0] | (data[1] << 8)));
    const size_t b = std::min<size_t>(size - 4 - a, (data[2] | (data[3] << 8)));
    const std::string bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
    auto put = [&](const char* ext, std::string part) {
        std::ofstream(dir + "/f." + ext, std::ios::binary | std::ios::trunc) << part;
    };
    put("dbf", bytes.substr(0, a));
    put("fpt", bytes.substr(a, b));
    put("cdx", bytes.substr(a + b));
    xbase::Code4 code;
    code.errOpen = 0;
    xbase::Data4 d;
    if (d.open(code, (dir + "/f").c_str()) == 0) {
        for (int i = 0; i < d.numTags(); ++i) {
            d.select(d.tag(i));
            d.top();
            for (int k = 0; k < 50 && !d.eof(); ++k) {
                for (int f = 1; f <= d.numFields(); ++f) {
                    xbase::Field4 fld(d, f);
                    (void)fld.str();
                }
                d.skip(1);
            }
            d.seek("A");
        }
        d.select(nullptr);
        d.bottom();
        d.close();
    }
    return 0;
}
