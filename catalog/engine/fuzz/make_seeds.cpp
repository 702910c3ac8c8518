// Writes the seed file of the exchange-document fuzzer that our writer
// makes: every list (keywords and categories with children, an asset and a
// folder root with all their fields). The forms around a document that only
// the reader meets (a declaration, a comment, CDATA) are files in seeds/.
//
//   catalog_xml_fuzz_seeds <folder>
#include <string>

#include "catalog/engine/db_timestamp.h"
#include "catalog/engine/db_xml_file.h"
#include "platform/system/testing/seed_folder.h"

namespace {

cat::CXMLDocument Whole() {
    cat::CXMLDocument doc;
    doc.Version = "1.18.0";
    cat::CXMLKeyword* animals = doc.AppendKeyword();
    animals->Name = "Animals & <Pets>";
    animals->Attributes = 2;
    animals->AppendChild()->Name = "Dogs";
    animals->AppendChild()->AppendChild()->Name = "Puppies";
    cat::CXMLCategory* places = doc.AppendCategory();
    places->Name = "Places";
    places->IconID = 7;
    places->AppendChild()->Name = "Rome";
    cat::CXMLAsset a;
    a.Name = "it's \"here\".jpg";
    a.Folder = "<Local\\disc-C>\\Photos";
    a.FileType = "JPEG";
    a.ImageType = "JPEG";
    a.CRC = -1;
    a.Rating = 3;
    a.SortOrder = 2;
    a.DBDate = cat::CXMLDocument::FormatDateTime(cat::JoinTimestamp(cat::DateParts{2021, 3, 4, 5, 6, 7, 8}));
    a.Caption = "Sea";
    a.Label = "Red";
    a.Author = "Ann";
    a.Notes = "two\nlines";
    a.Keywords = {"Animals & <Pets>\\Dogs"};
    a.Categories = {"Places\\Rome"};
    a.Collections = {"Holiday"};
    doc.Assets.push_back(a);
    doc.FolderRoots.push_back({"Photos on nas", "nas-7", "Network", "/mnt/nas/photos", "Network\\nas-7", "NAS",
                               "nfs", "usb#vid_1234"});
    return doc;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = sys::testing::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    return sys::testing::WriteSeed(folder, "whole.xml", cat::WriteCatalogXml(Whole())) ? 0 : 1;
}
