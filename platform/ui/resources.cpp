#include "platform/ui/resources.h"

#include <wx/bmpbndl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace ui::res {
namespace fs = std::filesystem;
namespace {

// Calls each(key, value) for every "key<TAB>value" line of a resource table:
// a trailing CR is dropped; empty lines, comments ("#...") and lines without
// a tab are skipped. `value` runs to the end of the line (and is terminated).
template <class Each>
void ForEachTabbedLine(std::istream& in, Each each) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        each(std::string_view(line).substr(0, tab), std::string_view(line).substr(tab + 1));
    }
}

struct State {
    std::mutex mu;
    fs::path dir;
    LANGID lang = 0;
    std::map<LANGID, std::unordered_map<UINT, std::string>> tables;
    bool xrcLoaded = false;
    bool xrcScanned = false;
    std::map<std::string, std::vector<UINT>> xrcObjects;  // class -> ids
};

State& S() {
    static State* s = new State;
    return *s;
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p.parent_path();
}

fs::path FindDir() {
    if (const char* env = std::getenv("TOLVEX_RESOURCES"); env && *env) return env;
    std::error_code ec;
    fs::path next = ExecutableDir() / "resources";
    if (fs::is_directory(next / "strings", ec)) return next;
#ifdef TOLVEX_RESOURCE_SOURCE_DIR
    return TOLVEX_RESOURCE_SOURCE_DIR;
#else
    return next;
#endif
}

const fs::path& Dir(State& s) {
    if (s.dir.empty()) s.dir = FindDir();
    return s.dir;
}

std::unordered_map<UINT, std::string>& Table(State& s, LANGID lang) {
    auto it = s.tables.find(lang);
    if (it != s.tables.end()) return it->second;
    auto& t = s.tables[lang];
    std::ifstream in(Dir(s) / "strings" / (std::to_string(lang) + ".tsv"));
    ForEachTabbedLine(in, [&](std::string_view key, std::string_view value) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(key.data(), &end, 10);
        if (end != key.data() + key.size() || id > 0xFFFFFFFFul) return;
        t[static_cast<UINT>(id)] = UnescapeTsv(value);
    });
    return t;
}

bool HasTable(State& s, LANGID lang) {
    std::error_code ec;
    return fs::exists(Dir(s) / "strings" / (std::to_string(lang) + ".tsv"), ec);
}

LANGID ChooseLanguage(State& s) {
    if (s.lang) return s.lang;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        const LANGID l = LanguageFromLocaleName(v);
        if (l && HasTable(s, l)) return l;
        break;  // the first set variable decides, as the C library does
    }
    return kDefaultLanguage;
}

}  // namespace

std::string UnescapeTsv(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            switch (c) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case '\\': out += '\\'; break;
                default: out += '\\'; out += c; break;
            }
        } else {
            out += s[i];
        }
    }
    return out;
}

void SetResourceDir(const fs::path& dir) {
    State& s = S();
    std::lock_guard lk(s.mu);
    s.dir = dir;
    s.tables.clear();
    s.xrcLoaded = false;
    s.xrcScanned = false;
    s.xrcObjects.clear();
}

fs::path ResourceDir() {
    State& s = S();
    std::lock_guard lk(s.mu);
    return Dir(s);
}

void SetLanguage(LANGID lang) {
    State& s = S();
    std::lock_guard lk(s.mu);
    s.lang = lang;
}

LANGID GetLanguage() {
    State& s = S();
    std::lock_guard lk(s.mu);
    return ChooseLanguage(s);
}

LANGID LanguageFromLocaleName(const std::string& name) {
    static const std::map<std::string, LANGID> kMap = {
        {"en", 1033}, {"de", 1031}, {"fr", 1036}, {"es", 3082}, {"it", 1040}, {"nl", 1043}, {"pt", 1046},
        {"ja", 1041}, {"zh", 2052}, {"ru", 1049}, {"pl", 1045}, {"sv", 1053}, {"da", 1030}, {"fi", 1035},
        {"nb", 1044}, {"no", 1044}, {"cs", 1029}, {"hu", 1038}, {"tr", 1055}, {"ko", 1042}, {"el", 1032},
    };
    static const std::map<std::string, LANGID> kRegion = {
        {"en_GB", 2057}, {"pt_PT", 2070}, {"zh_TW", 1028}, {"fr_CA", 3084}, {"de_CH", 2055}, {"es_MX", 2058},
    };
    const std::string base = name.substr(0, name.find_first_of(".@"));
    if (auto it = kRegion.find(base); it != kRegion.end()) return it->second;
    const std::string lang = base.substr(0, base.find('_'));
    if (auto it = kMap.find(lang); it != kMap.end()) return it->second;
    return 0;
}

bool TryLoadString(UINT id, std::string* out) {
    State& s = S();
    std::lock_guard lk(s.mu);
    const LANGID lang = ChooseLanguage(s);
    for (LANGID l : {lang, kDefaultLanguage}) {
        auto& t = Table(s, l);
        if (auto it = t.find(id); it != t.end()) {
            *out = it->second;
            return true;
        }
        if (l == kDefaultLanguage) break;
    }
    return false;
}

std::string LoadString(UINT id) {
    std::string s;
    if (TryLoadString(id, &s)) return s;
    return "[#" + std::to_string(id) + "]";
}

CommandText LoadCommandString(UINT id) {
    const std::string s = LoadString(id);
    const auto nl = s.find('\n');
    if (nl == std::string::npos) return {s, {}};
    return {s.substr(0, nl), s.substr(nl + 1)};
}

std::optional<ToolBarDef> LoadToolBar(UINT id) {
    std::ifstream in(ResourceDir() / "toolbars" / (std::to_string(id) + ".tsv"));
    if (!in) return std::nullopt;
    ToolBarDef d;
    d.id = id;
    d.image = id;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (key == "image") {
            ls >> d.image;
        } else if (key == "size") {
            ls >> d.width >> d.height;
        } else if (key == "button") {
            UINT cmd = 0;
            if (ls >> cmd && cmd != 0) d.buttons.push_back(cmd);
        } else if (key == "separator") {
            d.buttons.push_back(0);
        }
    }
    return d;
}

std::optional<Accel> ParseAccelerator(std::string_view key, UINT cmd) {
    if (cmd == 0 || cmd > 0xFFFF || key.empty()) return std::nullopt;
    BYTE flags = FVIRTKEY;
    std::string rest(key);
    auto eatPrefix = [&](const char* p, BYTE f) {
        const size_t n = std::strlen(p);
        if (rest.size() > n && strncasecmp(rest.c_str(), p, n) == 0) {
            flags |= f;
            rest.erase(0, n);
            return true;
        }
        return false;
    };
    while (eatPrefix("Ctrl+", FCONTROL) || eatPrefix("Shift+", FSHIFT) || eatPrefix("Alt+", FALT)) {
    }
    static const std::map<std::string, WORD> kNames = {
        {"DEL", VK_DELETE}, {"DELETE", VK_DELETE}, {"INS", VK_INSERT}, {"INSERT", VK_INSERT}, {"HOME", VK_HOME},
        {"END", VK_END}, {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT}, {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT}, {"UP", VK_UP},
        {"DOWN", VK_DOWN}, {"ESC", VK_ESCAPE}, {"ENTER", VK_RETURN}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE},
        {"BACK", VK_BACK}, {"PLUS", 0xBB}, {"MINUS", 0xBD},
    };
    std::string upper = rest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    WORD vk = 0;
    if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) {
        vk = static_cast<WORD>(upper[0]);
    } else if (upper.size() >= 2 && upper[0] == 'F' &&
               std::all_of(upper.begin() + 1, upper.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        const int n = std::atoi(upper.c_str() + 1);
        if (n < 1 || n > 24) return std::nullopt;
        vk = static_cast<WORD>(VK_F1 + n - 1);
    } else if (auto it = kNames.find(upper); it != kNames.end()) {
        vk = it->second;
    } else {
        return std::nullopt;
    }
    return Accel{flags, vk, static_cast<WORD>(cmd)};
}

std::optional<std::vector<Accel>> LoadAccelerators(UINT id) {
    std::ifstream in(ResourceDir() / "accelerators" / (std::to_string(id) + ".tsv"));
    if (!in) return std::nullopt;
    std::vector<Accel> out;
    ForEachTabbedLine(in, [&](std::string_view key, std::string_view value) {
        char* end = nullptr;
        const unsigned long cmd = std::strtoul(value.data(), &end, 10);
        if (*end != '\0') return;
        if (auto a = ParseAccelerator(key, static_cast<UINT>(std::min(cmd, 0x10000ul)))) out.push_back(*a);
    });
    return out;
}

std::optional<fs::path> FindIcon(UINT id) {
    std::error_code ec;
    for (const char* ext : {".svg", ".png"}) {
        fs::path p = ResourceDir() / "icons" / (std::to_string(id) + ext);
        if (fs::exists(p, ec)) return p;
    }
    return std::nullopt;
}

wxBitmapBundle LoadImage(UINT id, int width, int height) {
    auto p = FindIcon(id);
    if (!p) return wxBitmapBundle();
    const wxString file = wxString::FromUTF8(p->string());
    wxLogNull quiet;
    if (p->extension() == ".svg") return wxBitmapBundle::FromSVGFile(file, wxSize(width, height));
    wxBitmap bmp(file, wxBITMAP_TYPE_PNG);
    return bmp.IsOk() ? wxBitmapBundle(bmp) : wxBitmapBundle();
}

std::vector<wxBitmap> LoadStrip(UINT id, int width, int height, int count) {
    std::vector<wxBitmap> out;
    auto p = FindIcon(id);
    if (!p || count <= 0 || width <= 0) return out;
    wxLogNull quiet;
    wxBitmap strip;
    if (p->extension() == ".svg") {
        // An SVG strip is drawn at the whole strip's size.
        strip = wxBitmapBundle::FromSVGFile(wxString::FromUTF8(p->string()), wxSize(width * count, height > 0 ? height : width))
                    .GetBitmap(wxSize(width * count, height > 0 ? height : width));
    } else {
        strip = wxBitmap(wxString::FromUTF8(p->string()), wxBITMAP_TYPE_PNG);
    }
    if (!strip.IsOk()) return out;
    if (height <= 0) height = strip.GetHeight();
    if (strip.GetWidth() < width * count || strip.GetHeight() < height) return out;
    for (int i = 0; i < count; ++i) out.push_back(strip.GetSubBitmap(wxRect(i * width, 0, width, height)));
    return out;
}

std::optional<std::string> LoadCustom(const std::string& type, UINT id) {
    std::error_code ec;
    const fs::path dir = ResourceDir() / "custom" / type;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->path().stem() != std::to_string(id)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    return std::nullopt;
}

namespace {

std::vector<fs::path> XrcFiles(State& s) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(Dir(s) / "xrc", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".xrc") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// Top-level object names of every XRC file, by class (no toolkit needed).
void ScanXrc(State& s) {
    if (s.xrcScanned) return;
    s.xrcScanned = true;
    for (const fs::path& f : XrcFiles(s)) {
        wxXmlDocument doc;
        if (!doc.Load(wxString::FromUTF8(f.string()))) continue;
        for (wxXmlNode* n = doc.GetRoot() ? doc.GetRoot()->GetChildren() : nullptr; n; n = n->GetNext()) {
            if (n->GetName() != "object") continue;
            unsigned long id = 0;
            if (n->GetAttribute("name").ToULong(&id))
                s.xrcObjects[n->GetAttribute("class").utf8_string()].push_back(static_cast<UINT>(id));
        }
    }
}

}  // namespace

bool LoadXrcFiles() {
    State& s = S();
    std::lock_guard lk(s.mu);
    if (s.xrcLoaded) return true;
    wxXmlResource* xr = wxXmlResource::Get();
    static bool handlers = false;
    if (!handlers) {
        xr->InitAllHandlers();
        handlers = true;
    }
    bool ok = true;
    for (const fs::path& f : XrcFiles(s)) ok = xr->Load(wxString::FromUTF8(f.string())) && ok;
    s.xrcLoaded = true;
    return ok;
}

bool HasXrcObject(const std::string& cls, UINT id) {
    State& s = S();
    std::lock_guard lk(s.mu);
    ScanXrc(s);
    auto it = s.xrcObjects.find(cls);
    if (it == s.xrcObjects.end()) return false;
    for (UINT x : it->second)
        if (x == id) return true;
    return false;
}

// A missing resource is reported by the answer, not by a toolkit message box.
bool LoadDialog(wxDialog* dlg, wxWindow* parent, UINT id) {
    LoadXrcFiles();
    wxLogNull quiet;
    return wxXmlResource::Get()->LoadDialog(dlg, parent, wxString::Format("%u", id));
}

bool LoadPanel(wxPanel* panel, wxWindow* parent, UINT id) {
    LoadXrcFiles();
    wxLogNull quiet;
    return wxXmlResource::Get()->LoadPanel(panel, parent, wxString::Format("%u", id));
}

std::string LoadTemplateCaption(UINT id) {
    LoadXrcFiles();
    wxLogNull quiet;
    const wxXmlNode* node = wxXmlResource::Get()->GetResourceNode(wxString::Format("%u", id));
    for (const wxXmlNode* child = node ? node->GetChildren() : nullptr; child; child = child->GetNext())
        if (child->GetName() == "title" || child->GetName() == "label") return child->GetNodeContent().utf8_string();
    return {};
}

wxMenu* LoadMenu(UINT id) {
    LoadXrcFiles();
    wxLogNull quiet;
    return wxXmlResource::Get()->LoadMenu(wxString::Format("%u", id));
}

wxMenuBar* LoadMenuBar(UINT id) {
    LoadXrcFiles();
    wxLogNull quiet;
    return wxXmlResource::Get()->LoadMenuBar(nullptr, wxString::Format("%u", id));
}

bool Exists(Kind kind, UINT id) {
    std::string unused;
    switch (kind) {
        case Kind::String: return TryLoadString(id, &unused);
        case Kind::Dialog: return HasXrcObject("wxDialog", id);
        case Kind::Menu: return HasXrcObject("wxMenu", id) || HasXrcObject("wxMenuBar", id);
        case Kind::ToolBar: return LoadToolBar(id).has_value();
        case Kind::Icon: return FindIcon(id).has_value();
        case Kind::Accelerators: return LoadAccelerators(id).has_value();
    }
    return false;
}

}  // namespace ui::res
