// A layered document with a page of every kind, for the tests and the fuzz
// seeds: the composite and the root, an image with its mask, a text and an
// adjustment (whose bitmap is its mask). Header-only test support.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "common/pimage/layerfile/qelc_file.h"
#include "core/xml/xml_parser.h"

namespace layerfile::testing {

// `picture(width, height, bitsPerPixel, seed)` makes each page's bitmap.
inline std::vector<QELCRawPage> SampleDocument(const std::function<CDIBPtr(int, int, int, unsigned)>& picture) {
    CQELCFileFactory f;
    auto root = f.CreateRootPage("app", "1.0", {{0, 1, 10}});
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
    pages[0].bitmap = picture(9, 7, 32, 1);
    for (CQELCFilePage* p : std::initializer_list<CQELCFilePage*>{&image, &mask, &text, &adj}) {
        p->AppendToRootXml(root->Document());
        pages.push_back(QELCRawPage{CDIBPtr(), p->GetXmlText()});
    }
    pages[1].bitmap = picture(9, 7, 24, 2);
    pages[2].bitmap = picture(9, 7, 8, 3);
    pages[3].bitmap = picture(5, 3, 32, 4);
    pages[4].bitmap = picture(9, 7, 8, 5);
    pages[0].text = root->GetXmlText();
    return pages;
}

}  // namespace layerfile::testing
