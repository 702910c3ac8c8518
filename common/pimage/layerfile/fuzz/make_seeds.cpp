// Writes the seed files of the layered-file fuzzer: documents the writer
// itself made, one with a page of every kind (the tests' sample) and a
// plain one.
//
//   layerfile_fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/qelc_file.h"
#include "common/pimage/layerfile/testing/sample_document.h"

namespace {

using namespace layerfile;

CDIBPtr Picture(int w, int h, int bpp, unsigned seed) {
    CDIBPtr dib = bpp == 8 ? GetDIBFactory()->GetGrayDIB(w, h) : GetDIBFactory()->GetDIB(w, h, bpp);
    if (!dib) return dib;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < dib->GetStride(); ++x)
            dib->GetScanLine(y)[x] = static_cast<std::uint8_t>(x * 29 + y * 53 + seed);
    return dib;
}

// The composite and root and one 16-bit grey image.
std::vector<QELCRawPage> Plain() {
    CQELCFileFactory f;
    auto root = f.CreateRootPage("tolvex", "11.0", {{0, 1, 10}});
    root->BuildXml();
    CQELCFileRGBImagePage image;
    image.Layer().Position = 0;
    image.AppendToRootXml(root->Document());
    std::vector<QELCRawPage> pages(2);
    pages[0].bitmap = Picture(6, 4, 24, 1);
    pages[0].text = root->GetXmlText();
    pages[1].bitmap = GetDIBFactory()->GetDIB(6, 4, 16, 0, nullptr, nullptr, true);
    pages[1].text = image.GetXmlText();
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    CreateDIBFactory();
    const std::filesystem::path folder = argv[1];
    const bool ok = WriteQELCFile(folder / "every-kind.qelc", layerfile::testing::SampleDocument(Picture)) &&
                    WriteQELCFile(folder / "plain.qelc", Plain());
    DestroyDIBFactory();
    return ok ? 0 : 1;
}
