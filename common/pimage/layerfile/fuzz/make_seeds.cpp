// Writes the seed files of the layered-file fuzzer: documents the writer
// itself made, one with a page of every kind and a plain one.
//
//   layerfile_fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layerfile/qelc_file.h"
#include "core/xml/xml_parser.h"

namespace {

using namespace layerfile;

CDIBPtr Picture(int w, int h, int bpp) {
    CDIBPtr dib = bpp == 8 ? GetDIBFactory()->GetGrayDIB(w, h) : GetDIBFactory()->GetDIB(w, h, bpp);
    if (!dib) return dib;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < dib->GetStride(); ++x) dib->GetScanLine(y)[x] = static_cast<std::uint8_t>(x * 29 + y * 53);
    return dib;
}

// The composite and root, an image with its mask, a text and an adjustment.
std::vector<QELCRawPage> EveryKind() {
    CQELCFileFactory f;
    auto root = f.CreateRootPage("tolvex", "11.0", {{0, 1, 10}});
    root->BuildXml();
    CQELCFileRGBImagePage image;
    image.Layer().Position = 0;
    image.Get<CQELCFileRGBImagePageProps>()->Name = "Background";
    CQELCFileMaskPage mask;
    CQELCFileTextPage text;
    qel::CXMLParser ts;
    ts.Parse("<TextLayerSetting version=\"1\"><Renamed>1</Renamed></TextLayerSetting>");
    text.Get<CQELCFileTextPageProperties>()->SetSettingsElement(ts.GetRoot());
    text.Layer().Position = 1;
    CQELCFileAdjustmentLayerPage adj;
    qel::CXMLParser as;
    as.Parse("<AdjustmentLayerExposure version=\"1\"><Exposure>0.5</Exposure></AdjustmentLayerExposure>");
    adj.Get<CQELCFileAdjustmentPageProperties>()->SetSettingsElement(as.GetRoot());
    adj.Layer().Position = 2;
    std::vector<QELCRawPage> pages(1);
    pages[0].bitmap = Picture(9, 7, 32);
    for (CQELCFilePage* p : std::initializer_list<CQELCFilePage*>{&image, &mask, &text, &adj}) {
        p->AppendToRootXml(root->Document());
        pages.push_back(QELCRawPage{CDIBPtr(), p->GetXmlText()});
    }
    pages[1].bitmap = Picture(9, 7, 24);
    pages[2].bitmap = Picture(9, 7, 8);
    pages[3].bitmap = Picture(5, 3, 32);
    pages[4].bitmap = Picture(9, 7, 8);
    pages[0].text = root->GetXmlText();
    return pages;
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
    pages[0].bitmap = Picture(6, 4, 24);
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
    const bool ok = WriteQELCFile(folder / "every-kind.qelc", EveryKind()) && WriteQELCFile(folder / "plain.qelc", Plain());
    DestroyDIBFactory();
    return ok ? 0 : 1;
}
