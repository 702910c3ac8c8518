// Catalogs as older versions wrote them, made by the tests: a current
// catalog in the old folder for the tables whose layout did not change
// (rows written into its files with their ids), and every table the
// version's converter rewrites row by row made anew in that version's own
// layout, with Config.dbf telling the format version.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/engine/db_timestamp.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {

// One value of an old row: written as text to character fields, as a
// number to numeric ones, as a date-time to date-time fields.
struct OldValue {
    OldValue() = default;
    OldValue(double n) : number(n), text(std::to_string(static_cast<long long>(n))) {}
    OldValue(int n) : OldValue(static_cast<double>(n)) {}
    OldValue(const char* t) : text(t), isText(true) {}
    OldValue(std::string t) : text(std::move(t)), isText(true) {}
    static OldValue Time(CDBTimestamp t) {
        OldValue v;
        v.time = t;
        v.isTime = true;
        return v;
    }
    double number = 0;
    std::string text;
    CDBTimestamp time = 0;
    bool isText = false, isTime = false;
};
using OldRow = std::map<std::string, OldValue>;

struct OldField {
    const char* name;
    char type;
    int len;
};

// The formats: Config minor version 0 (7.0), 2 (8.0), 3 (Vrel 1.x), 4 (9.0),
// 5 (10), 6 (Vrel 2.5) to 9 (Vrel 5.0), and the table layouts 1.10 to 1.17
// (10 to 13, 15 to 17). Layout 1.11 is read by two converters: one takes
// the category roots row by row, the other copies them whole.
class OldCatalog {
public:
    OldCatalog(const std::string& folder, int minor, bool rowCategoryRoots = true);
    // Writes the tables; the rows are those of Rows() below.
    void Write();
    const std::string& folder() const { return folder_; }
    int minor() const { return minor_; }
    // The tables that this format's converter rewrites row by row.
    bool RowByRow(const std::string& table) const { return rowByRow_.count(table) != 0; }
    // Ids the generated rows use.
    std::int64_t keywordList = 0, keywordItem = 0;
    // The AssetExif columns of the EXIF makers' note and camera make.
    std::string noteColumn, makeColumn;

    // Helpers for other shapes of old catalogs.
    static void MakeTable(const std::string& path, const std::vector<OldField>& fields,
                          const std::vector<std::pair<std::string, std::string>>& tags, const std::vector<OldRow>& rows);
    static void AppendRows(const std::string& path, const std::vector<OldRow>& rows);

private:
    std::vector<OldField> layout(const std::string& table) const;
    void table(const std::string& name, const std::vector<OldRow>& rows,
               const std::vector<std::pair<std::string, std::string>>& tags = {});
    std::string folder_;
    int minor_;
    std::set<std::string> rowByRow_;
};

// A test that converts old catalogs into new, empty ones.
class ConverterTest : public CatalogTest {
protected:
    void SetUp() override;
    // A new, empty catalog opened exclusively, as a conversion needs it.
    void OpenTarget(CDBConnection& c, const std::string& name);
    int Convert(CDBConnection& c, int kind, const std::string& old, CQueryResultQueue* queue = nullptr);
};

// Every file of a folder with its bytes, to tell that nothing changed.
std::map<std::string, std::string> FolderBytes(const std::string& folder);

}  // namespace cat::test
