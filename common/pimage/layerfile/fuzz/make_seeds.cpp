// Writes the seed files of the layered-file fuzzer: documents the writer
// itself made, one with a page of every kind (the tests' sample) and a
// plain one, and one of the older form with a properties page, a mask page
// and a command-document page.
//
//   layerfile_fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/qelc_file.h"
#include "common/pimage/layerfile/testing/sample_document.h"
#include "core/xml/cobrax_xml_parser.h"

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

// Composite without text, a turned layer, its mask, and a command page
// carrying nested adjustment settings.
std::vector<QELCRawPage> Older() {
    COBRAXXMLParser nested;
    nested.NewCommand("Adjustment");
    nested.SetIntParam("AdjustmentLayerType", 1);
    nested.SetIntParam("Brightness", 20);
    std::string nestedText;
    nested.ToString(nestedText);
    COBRAXXMLParser command;
    command.NewCommand("Layer");
    command.SetIntParam("LayerPosition", 1);
    command.SetStringParam("LayerName", "Exposure");
    command.SetStringParam("AdjustmentLayerSettings", nestedText);
    std::string commandText;
    command.ToString(commandText);
    std::vector<QELCRawPage> pages(4);
    pages[0].bitmap = Picture(6, 4, 24, 2);
    pages[1].bitmap = Picture(4, 6, 32, 3);
    pages[1].text = "<?xml version=\"1.0\"?><QELLayerProperties version=\"1\"><Position>0</Position>"
                    "<Opacity>70</Opacity><Matrix11>0</Matrix11><Matrix12>1</Matrix12><Matrix21>-1</Matrix21>"
                    "<Matrix22>0</Matrix22><Matrix31>6</Matrix31></QELLayerProperties>";
    pages[2].bitmap = Picture(6, 4, 8, 4);
    pages[2].text = "<?xml version=\"1.0\"?><QELLayerProperties version=\"1\"><ImageType>2</ImageType>"
                    "<MaskFeathering>3</MaskFeathering></QELLayerProperties>";
    pages[3].bitmap = Picture(6, 4, 24, 5);
    pages[3].text = commandText;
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
                    WriteQELCFile(folder / "plain.qelc", Plain()) && WriteQELCFile(folder / "older.qelc", Older());
    DestroyDIBFactory();
    return ok ? 0 : 1;
}
