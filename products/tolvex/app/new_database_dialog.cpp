#include "products/tolvex/app/new_database_dialog.h"

#include <wx/dirdlg.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/ui/resources.h"
#include "products/tolvex/shell/shell_utils.h"

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

CNewDatabaseDlg::CNewDatabaseDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) {}

BEGIN_MESSAGE_MAP(CNewDatabaseDlg, ui::Dialog)
ON_BN_CLICKED(CNewDatabaseDlg::kBrowseButton, OnBrowse)
END_MESSAGE_MAP()

void CNewDatabaseDlg::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::DDX_Text(dx, kNameEdit, m_name);
    ui::DDX_Text(dx, kFolderEdit, m_folder);
    ui::DDX_Check(dx, kOptionCheck, m_check);
}

std::string CNewDatabaseDlg::AddCatalogExtension(const std::string& name) {
    static const std::string ext = ".dbin";
    const auto at = name.find(ext);
    if (at == std::string::npos || at + ext.size() != name.size()) return name + ext;
    return name;
}

std::string CNewDatabaseDlg::JoinCatalogPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

void CNewDatabaseDlg::OnOK() {
    if (!UpdateData(ui::TRUE_)) return;
    const std::string name = AddCatalogExtension(Trim(m_name));
    const std::string folder = Trim(m_folder);
    if (name == ".dbin") return;  // no name given
    if (!ValidateFileName(name, [](unsigned id) { ui::AfxMessageBox(id, ui::MB_ICONWARNING); })) return;

    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec) &&
        ui::MessageBox(this, ui::res::LoadString(kAskCreateFolder), ui::res::LoadString(1), ui::MB_YESNO) == ui::IDYES) {
        fs::create_directories(folder, ec);
        if (ec) ui::MessageBox(this, ec.message(), "New Folder Failed", ui::MB_ICONINFORMATION);
    }
    const std::string file = JoinCatalogPath(folder, name);
    if (fs::exists(file, ec)) {
        ui::AfxMessageBox(kCatalogExists, ui::MB_ICONWARNING);
        return;
    }
    m_name = name;
    m_folder = folder;
    m_catalogFile = file;
    EndDialog(ui::IDOK);
}

void CNewDatabaseDlg::OnBrowse() {
    std::string title = ui::res::LoadString(kBrowseTitle).substr(0, 100);
    std::string start;
    GetDlgItemText(kFolderEdit, &start);
    wxDirDialog chooser(GetWxDialog(), wxString::FromUTF8(title), wxString::FromUTF8(Trim(start)),
                        wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
    if (chooser.ShowModal() == wxID_OK) SetDlgItemText(kFolderEdit, chooser.GetPath().utf8_string());
}
