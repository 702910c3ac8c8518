// CNewDatabaseDlg: the user names a new catalog file and chooses its folder.
// OK closes only on a usable name in a folder that does not hold a catalog
// of that name yet (a missing folder is offered to be made).
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CNewDatabaseDlg : public ui::Dialog {
public:
    static constexpr ui::UINT kTemplate = 22771;
    static constexpr ui::UINT kNameEdit = 22772;
    static constexpr ui::UINT kFolderEdit = 10907;
    static constexpr ui::UINT kOptionCheck = 3279;
    static constexpr ui::UINT kBrowseButton = 22773;
    static constexpr ui::UINT kBrowseTitle = 22779;
    static constexpr ui::UINT kAskCreateFolder = 22781;
    static constexpr ui::UINT kCatalogExists = 22782;

    explicit CNewDatabaseDlg(ui::Window* parent = nullptr);

    std::string m_name;
    std::string m_folder;
    int m_check = 0;

    // The catalog file chosen (folder and name), set when OK closed the dialog.
    const std::string& GetCatalogFile() const { return m_catalogFile; }

    // The name with ".dbin" at its end, unless its first ".dbin" already ends it.
    static std::string AddCatalogExtension(const std::string& name);
    // The folder, a separator unless it ends with one, and the name.
    static std::string JoinCatalogPath(const std::string& folder, const std::string& name);

    void OnOK() override;

protected:
    void DoDataExchange(ui::DataExchange* dx) override;
    void OnBrowse();

    DECLARE_MESSAGE_MAP()

private:
    std::string m_catalogFile;
};
