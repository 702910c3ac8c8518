// The catalog exchange document (root element "QELDB") as the tables fill
// and read it: the trees of keywords and categories, the drive entries and
// the asset entries with the paths of their categories, collections and
// keywords. Kept in memory; reading and writing its file is the exchange
// layer's work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/engine/db_timestamp.h"

namespace cat {

// One category element: its name, attributes (always written), icon id
// (written only when not 0), an optional new name and the nested elements.
struct CXMLCategory {
    std::string Name;
    int Attributes = 0;
    int IconID = 0;
    std::string NewName;
    std::vector<std::unique_ptr<CXMLCategory>> Children;

    CXMLCategory* AppendChild() { return Children.emplace_back(std::make_unique<CXMLCategory>()).get(); }
};

// One keyword element: as a category element, without an icon.
struct CXMLKeyword {
    std::string Name;
    int Attributes = 0;
    std::string NewName;
    std::vector<std::unique_ptr<CXMLKeyword>> Children;

    CXMLKeyword* AppendChild() { return Children.emplace_back(std::make_unique<CXMLKeyword>()).get(); }
};

// One drive entry: a folder root known by its catalog root path.
struct CXMLFolderRoot {
    std::string Name, DiscID, RootType, SysPath, DBRootPath, VolumeLabel, FileSystemType, PnPID;
};

// One asset entry. "Folder" is "<catalog root path>\folder path"; the three
// lists hold the backslash paths of the asset's categories, collections and
// keywords.
struct CXMLAsset {
    std::string Name, Folder, FileType, ImageType, DBDate, Caption, Label, Author, Notes;
    int SortOrder = 0, CRC = 0, Rating = 0;
    std::vector<std::string> Categories, Collections, Keywords;
};

class CXMLDocument {
public:
    static constexpr const char* kRootElement = "QELDB";

    std::string Version;  // the catalog version text of the writer ("1.18.0")
    std::vector<std::unique_ptr<CXMLKeyword>> Keywords;
    std::vector<std::unique_ptr<CXMLCategory>> Categories;
    std::vector<CXMLFolderRoot> FolderRoots;
    std::vector<CXMLAsset> Assets;

    CXMLCategory* AppendCategory() { return Categories.emplace_back(std::make_unique<CXMLCategory>()).get(); }
    CXMLKeyword* AppendKeyword() { return Keywords.emplace_back(std::make_unique<CXMLKeyword>()).get(); }

    // The date-time text of "DBDate": "YYYY-MM-DDThh:mm:ss.mmm" in UTC; an
    // empty text for 0. The parse answers false for a text of another form.
    static std::string FormatDateTime(CDBTimestamp t);
    static bool ParseDateTime(const std::string& text, CDBTimestamp& t);
};

}  // namespace cat
