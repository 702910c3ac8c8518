#include "products/tolvex/options/file_list_options.h"

#include <cstdio>

#include "core/util/build_features.h"

namespace {

using opt::DpiScaleX;
using opt::DpiScaleY;
using opt::DpiUnscaleX;

std::string Indexed(const char* format, int i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

sys::DWORD Dw(int v) { return static_cast<sys::DWORD>(v); }
int Get(const CRegistryKey& key, const std::string& name, int def) {
    return static_cast<int>(key.GetDWORD(name.c_str(), Dw(def)));
}
bool Has(const CRegistryKey& key, const char* name) {
    sys::DWORD size = 0;
    return key.QueryValue(name, nullptr, &size) == sys::ERROR_SUCCESS;
}

// The records of `from` into `to`, not owned by `to`.
void Share(const CTilesInfoTable& from, CTilesInfoTable& to) {
    to.RemoveAll();
    to.SetOwnsElements(false);
    for (CTilesInfo* info : from) to.Add(info);
}

// Replaces `mine` (owning) by the records of `given`; the sum of their counts.
int TakeOver(CTilesInfoTable& mine, const CTilesInfoTable& given) {
    mine.SetOwnsElements(true);
    mine.RemoveAll();
    int total = 0;
    for (CTilesInfo* info : given) {
        mine.Add(info);
        total += info->Count;
    }
    return total;
}

using F = CFileListOptions;
using opt::kKeptOnReset;

const opt::DwordValue<F> kFileListValues[] = {
    {"SortReverse", &F::SortReverse, 0, kKeptOnReset},
    {"UseAnimations", &F::UseAnimations, 1},
    {"ShowInfoTips", &F::ShowInfoTips, 0},
    {"ShowPopupsWithShift", &F::ShowPopupsWithShift, 0},
    {"AutoHideInfoTips", &F::AutoHideInfoTips, 0},
    {"ShowTextInfoTips", &F::ShowTextInfoTips, 0},
    {"ShowTipThumbs", &F::ShowTipThumbs, 0},
    {"ShowGrid", &F::ShowGrid, 0},
    {"FullRowSelect", &F::FullRowSelect, 1},
    // Read back as "FilmstripMode": value names compare without regard to case.
    {"FilmStripMode", &F::FilmStripMode, 0, kKeptOnReset},
    {"GroupArchives", &F::GroupArchives, 0},
    {"AutoSelectNewFiles", &F::AutoSelectNewFiles, 1},
    {"AutoRefresh", &F::AutoRefresh, 1},
    {"FLStyle", &F::FLStyle, 0, kKeptOnReset},
    {"ClickToRename", &F::ClickToRename, 1},
    {"UseEmbeddedThumbnails", &F::UseEmbeddedThumbnails, 1},
    {"GenerateHighQualityThumb", &F::GenerateHighQualityThumb, 1},
    {"UseSmartCompare", &F::UseSmartCompare, 1},
    {"ShowFilelistToolbar", &F::ShowFilelistToolbar, 1, kKeptOnReset},
    {"ShowFilelistBottomToolbar", &F::ShowFilelistBottomToolbar, 1, kKeptOnReset},
    {"HighlightStyle", &F::HighlightStyle, 2},
    {"RememberFolderSort", &F::RememberFolderSort, 1},
    {"HighlightSortColumn", &F::HighlightSortColumn, 1},
    {"ColumnAutoWidth", &F::ColumnAutoWidth, 0},
    {"ViewByRating", &F::ViewByRating, -1, kKeptOnReset},
    {"ViewByCategory", &F::ViewByCategory, -1, kKeptOnReset},
    {"ViewByCategoryID", &F::ViewByCategoryID, -1, kKeptOnReset},
    {"ViewByCollection", &F::ViewByCollection, -1, kKeptOnReset},
    {"ViewByCollectionID", &F::ViewByCollectionID, -1, kKeptOnReset},
    {"ShowAllFiles", &F::ShowAllFiles, 1},
    {"ShowImageFiles", &F::ShowImageFiles, 1},
    {"ShowDocumentFiles", &F::ShowDocumentFiles, 1},
    {"ShowPdfFiles", &F::ShowPdfFiles, 1},
    {"ShowMediaFiles", &F::ShowMediaFiles, 1},
    {"ShowArchiveFiles", &F::ShowArchiveFiles, 1},
    {"ShowFolders", &F::ShowFolders, 1},
    {"ShowHiddenFiles", &F::ShowHiddenFiles, 0},
    {"ShowThmFiles", &F::ShowThmFiles, 0},
    {"ShowXmpFiles", &F::ShowXmpFiles, 0},
    {"ShowOrphanFiles", &F::ShowOrphanFiles, 1},
    {"GroupByID", &F::GroupByID, 0, kKeptOnReset},
    {"GroupReverse", &F::GroupReverse, 0, kKeptOnReset},
    {"GroupingFieldTag", &F::GroupingFieldTag, -1, kKeptOnReset},
    {"ImportExifMetadata", &F::ImportExifMetadata, 1},
    {"AlwaysExcludeRemovableDrives", &F::AlwaysExcludeRemovableDrives, 1},
    {"AlwaysExcludeCDDrives", &F::AlwaysExcludeCDDrives, 1},
    {"DBDateMode", &F::DBDateMode, 1},
    {"EmbedPendingForTagged", &F::EmbedPendingForTagged, 0},
};

// One field list: its value-name prefix and its table.
struct FieldList {
    const char* prefix;
    CTilesInfoTable F::*table;
    int F::*count;
};
const FieldList kFieldLists[] = {
    {"Tiles", &F::Tiles, &F::TilesCount},
    {"Thumbs", &F::Thumbs, &F::ThumbsCount},
    {"InfoTips", &F::InfoTips, &F::InfoTipsCount},
};

}  // namespace

sys::SIZE ThumbnailSizeFromAspect(int useFixedSize, int width, float aspect) {
    if (useFixedSize) width = DpiScaleY(80);
    if (aspect > 1.0f) {
        return {static_cast<sys::LONG>((2.0 - static_cast<double>(aspect)) * width), width};
    }
    return {width, static_cast<sys::LONG>(static_cast<float>(width) * aspect)};
}

// ---- CFileListOptions -------------------------------------------------------------

CFileListOptions::CFileListOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {
    Columns.SetOwnsElements(true);
    Load();
}

CFileListOptions::~CFileListOptions() { Save(); }

void CFileListOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kFileListValues);
    SortColumnOff = false;

    for (const FieldList& list : kFieldLists) {
        CTilesInfoTable& table = this->*list.table;
        table.SetOwnsElements(true);
        const std::string countName = std::string(list.prefix) + "ModeItemCount";
        const bool present = Has(key, countName.c_str());
        const int n = present ? Get(key, countName, 0) : (list.table == &F::InfoTips ? -1 : 0);
        int total = 0;
        for (int i = 0; i < n; ++i) {
            auto* info = new CTilesInfo;
            const std::string p = list.prefix;
            info->Group = Get(key, Indexed((p + "%02dGroup").c_str(), i), 0);
            info->Count = Get(key, Indexed((p + "%02dCount").c_str(), i), 1);
            info->Tag = Get(key, Indexed((p + "%02dTag").c_str(), i), 0);
            total += info->Count;
            table.Add(info);
        }
        if (list.table == &F::InfoTips) {
            InfoTipsCount = n > 0 ? table.GetCount() : n;
            InfoTipsCountTotal = total;
        } else {
            this->*list.count = table.GetCount();
            if (list.table == &F::Thumbs) ThumbsCountTotal = total;
        }
    }
    LoadColumns();
}

void CFileListOptions::LoadColumns() {
    int n = 0;
    {
        CRegistryKey columns(m_rootKey, (m_keyPath + "\\Columns").c_str());
        if (Has(columns, "ColCount")) n = Get(columns, "ColCount", 0);
        if (n > 0) {
            if (Has(columns, "SortFieldTag")) SortFieldTag = Get(columns, "SortFieldTag", SortFieldTag);
            UserSortFieldTag = Get(columns, "UserSortFieldTag", -1);
            if (UserSortFieldTag != -1) UserSortSet = true;
            for (int i = 0; i < n; ++i) {
                auto* column = new ColumnInfo;
                column->Group = Get(columns, Indexed("Column%02dGroup", i), -1);
                const int order = Get(columns, Indexed("Sort%02d", i), 0);
                const int width = Get(columns, Indexed("Column%02dWidth", i), 0);
                column->Tag = Get(columns, Indexed("Column%02dTag", i), -1);
                column->Extra = -1;
                Columns.Add(column);
                ColumnOrder.push_back(order);
                ColumnWidths.push_back(DpiScaleX(width));
            }
        }
    }
    if (n <= 0) return;
    CRegistryKey second(m_rootKey, (m_keyPath + "\\TPColumns").c_str());
    for (int i = 0; i < n; ++i) SecondColumnWidths.push_back(DpiScaleX(Get(second, Indexed("Column%02dWidth", i), 0)));
}

void CFileListOptions::Save() {
    {
        CRegistryKey key(m_rootKey, m_keyPath.c_str());
        opt::SaveDwords(key, *this, kFileListValues);
    }
    const int n = Columns.GetCount();
    {
        CRegistryKey columns(m_rootKey, (m_keyPath + "\\Columns").c_str());
        columns.SetDWORD("ColCount", Dw(n));
        columns.SetDWORD("SortFieldTag", Dw(SortFieldTag));
        if (UserSortSet) columns.SetDWORD("UserSortFieldTag", Dw(UserSortFieldTag));
        for (int i = 0; i < n; ++i) {
            const ColumnInfo* column = Columns.GetAt(i);
            columns.SetDWORD(Indexed("Sort%02d", i).c_str(), Dw(i < int(ColumnOrder.size()) ? ColumnOrder[i] : i));
            columns.SetDWORD(Indexed("Column%02dTag", i).c_str(), Dw(column->Tag));
            columns.SetDWORD(Indexed("Column%02dGroup", i).c_str(), Dw(column->Group));
            const int width = i < int(ColumnWidths.size()) ? ColumnWidths[i] : DpiScaleX(100);
            columns.SetDWORD(Indexed("Column%02dWidth", i).c_str(), Dw(DpiUnscaleX(width)));
        }
    }
    {
        CRegistryKey second(m_rootKey, (m_keyPath + "\\TPColumns").c_str());
        for (int i = 0; i < n; ++i) {
            const int width = i < int(SecondColumnWidths.size()) ? SecondColumnWidths[i] : DpiScaleX(100);
            second.SetDWORD(Indexed("Column%02dWidth", i).c_str(), Dw(DpiUnscaleX(width)));
        }
    }
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    for (const FieldList& list : kFieldLists) {
        const std::string p = list.prefix;
        key.SetDWORD((p + "ModeItemCount").c_str(), Dw(this->*list.count));
        const CTilesInfoTable& table = this->*list.table;
        for (int i = 0; i < table.GetCount(); ++i) {
            const CTilesInfo* info = table.GetAt(i);
            key.SetDWORD(Indexed((p + "%02dCount").c_str(), i).c_str(), Dw(info->Count));
            key.SetDWORD(Indexed((p + "%02dTag").c_str(), i).c_str(), Dw(info->Tag));
            key.SetDWORD(Indexed((p + "%02dGroup").c_str(), i).c_str(), Dw(info->Group));
        }
    }
}

void CFileListOptions::SetDefaults() { opt::ResetDwords(*this, kFileListValues); }

void CFileListOptions::SetTilesFields(CTilesInfoTable& table) {
    TakeOver(Tiles, table);
    TilesCount = Tiles.GetCount();
}
void CFileListOptions::SetThumbsFields(CTilesInfoTable& table) {
    ThumbsCountTotal = TakeOver(Thumbs, table);
    ThumbsCount = Thumbs.GetCount();
}
void CFileListOptions::SetInfoTipsFields(CTilesInfoTable& table) {
    InfoTipsCountTotal = TakeOver(InfoTips, table);
    InfoTipsCount = InfoTips.GetCount();
}
void CFileListOptions::GetTilesFields(CTilesInfoTable& table) { Share(Tiles, table); }
void CFileListOptions::GetThumbsFields(CTilesInfoTable& table) { Share(Thumbs, table); }
void CFileListOptions::GetInfoTipsFields(CTilesInfoTable& table) { Share(InfoTips, table); }

void CFileListOptions::SetColumns(ColumnInfoTable& columns) {
    m_sortIndexValid = false;
    Columns.SetOwnsElements(true);
    Columns.RemoveAll();
    for (ColumnInfo* column : columns) Columns.Add(column);
    const int n = Columns.GetCount();
    ColumnOrder.resize(n);
    for (int i = 0; i < n; ++i) ColumnOrder[i] = i;
    ColumnWidths.assign(n, DpiScaleX(100));
    SecondColumnWidths.assign(n, DpiScaleX(100));
}

void CFileListOptions::SetColumnOrder(const int* order) {
    ColumnOrder.assign(order, order + Columns.GetCount());
}

bool CFileListOptions::GetSortColumnIndex(int* index) {
    if (!m_sortIndexValid) {
        m_sortIndex = -1;
        for (int i = 0; i < Columns.GetCount(); ++i) {
            if (Columns.GetAt(i)->Tag == SortFieldTag) {
                m_sortIndex = i;
                break;
            }
        }
        m_sortIndexValid = true;
    }
    if (m_sortIndex == -1 || SortColumnOff) return false;
    *index = m_sortIndex;
    return true;
}

// ---- CThumbnailOptions ------------------------------------------------------------

namespace {
using T = CThumbnailOptions;

constexpr int kFeatureGeotag = 1;
constexpr int kFeatureEdited = 2;
constexpr int kFeatureDeveloped = 3;
constexpr int kFeatureAudio = 20;
constexpr int kFeatureSnapshots = 106;

// Written in this order; the spacing, border and width defaults depend on
// the screen and are set in Load and SetDefaults.
const opt::DwordValue<T> kThumbValues[] = {
    {"ShowThumbStyle", &T::ShowThumbStyle, 0},
    {"ShowLabels", &T::ShowLabels, 1},
    {"ShowThumbOnFolder", &T::ShowThumbOnFolder, 1},
    {"ShowThumbBackground", &T::ShowThumbBackground, 1},
    {"ShowDropShadow", &T::ShowDropShadow, 0},
    {"ThumbHighQualityScaling", &T::ThumbHighQualityScaling, 0},
    {"ShowMetadataOverlay", &T::ShowMetadataOverlay, 1},
    {"ShowCategoryOverlay", &T::ShowCategoryOverlay, 1},
    {"ShowCollectionOverlay", &T::ShowCollectionOverlay, 1},
    {"ShowRatingsOverlay", &T::ShowRatingsOverlay, 1, kKeptOnReset},
    {"ShowIconOverlay", &T::ShowIconOverlay, 1},
    {"ShowShortcutOverlay", &T::ShowShortcutOverlay, 1},
    {"ShowOfflineOverlay", &T::ShowOfflineOverlay, 1},
    {"ShowExcludedOverlay", &T::ShowExcludedOverlay, 1},
    {"ShowTaggedOverlay", &T::ShowTaggedOverlay, 1},
    {"ShowAutoRotateOverlay", &T::ShowAutoRotateOverlay, 1},
    {"ShowLabelOverlay", &T::ShowLabelOverlay, 1},
    {"ShowUnsetOverlay", &T::ShowUnsetOverlay, 1},
    {"OverlayIconMode", &T::OverlayIconMode, 1},
    {"OverlayIconModeSaved", &T::OverlayIconModeSaved, 1},
    {"OverlayIconPreset", &T::OverlayIconPreset, 0},
    {"StoreMaxThumbSize", &T::StoreMaxThumbSize, 1},
};

// Overlays that exist only while their build feature is on (else 0, and
// neither read nor written).
struct FeatureOverlay {
    int feature;
    const char* name;
    int T::*field;
};
const FeatureOverlay kFeatureOverlays[] = {
    {kFeatureAudio, "ShowAudioOverlay", &T::ShowAudioOverlay},
    {kFeatureDeveloped, "ShowDevelopedOverlay", &T::ShowDevelopedOverlay},
    {kFeatureEdited, "ShowEditedOverlay", &T::ShowEditedOverlay},
    {kFeatureGeotag, "ShowGeotaggedOverlay", &T::ShowGeotaggedOverlay},
    {kFeatureSnapshots, "ShowSnapshots", &T::ShowSnapshots},
};
}  // namespace

CThumbnailOptions::CThumbnailOptions(std::string keyPath) : COptionsTemplate(std::move(keyPath)) {}

CThumbnailOptions::~CThumbnailOptions() { Save(); }

void CThumbnailOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    opt::LoadDwords(key, *this, kThumbValues);
    ThumbSpacingX = Get(key, "ThumbSpacingX", DpiScaleX(1));
    ThumbSpacingY = Get(key, "ThumbSpacingY", DpiScaleX(1));
    ThumbBorderSize = Get(key, "ThumbBorderSize", 3);
    ThumbWidth = DpiScaleX(Get(key, "ThumbWidth", 130));
    ThumbAspect = static_cast<float>(key.GetDWORD("ThumbAspect", 750)) / 1000.0f;
    MaxDisplayThumbSize = Get(key, "MaxDisplayThumbSize", DpiScaleY(320));
    for (const FeatureOverlay& f : kFeatureOverlays)
        this->*f.field = IsFeatureEnabled(f.feature) ? Get(key, f.name, 1) : 0;
}

void CThumbnailOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetDWORD("ThumbSpacingX", Dw(ThumbSpacingX));
    key.SetDWORD("ThumbSpacingY", Dw(ThumbSpacingY));
    key.SetDWORD("ThumbBorderSize", Dw(ThumbBorderSize));
    key.SetDWORD("ThumbWidth", Dw(DpiUnscaleX(ThumbWidth)));
    key.SetDWORD("ThumbAspect", static_cast<sys::DWORD>(static_cast<double>(ThumbAspect) * 1000.0));
    opt::SaveDwords(key, *this, kThumbValues);
    for (const FeatureOverlay& f : kFeatureOverlays)
        if (IsFeatureEnabled(f.feature)) key.SetDWORD(f.name, Dw(this->*f.field));
}

void CThumbnailOptions::SetDefaults() {
    opt::ResetDwords(*this, kThumbValues);
    ThumbSpacingX = DpiScaleX(1);
    ThumbSpacingY = DpiScaleX(1);
    ThumbBorderSize = DpiScaleX(3);
    ThumbWidth = DpiScaleX(130);
    ThumbAspect = 0.75f;
    for (const FeatureOverlay& f : kFeatureOverlays)
        this->*f.field = f.feature == kFeatureSnapshots ? 1 : IsFeatureEnabled(f.feature);
}

bool CThumbnailOptions::HasAnyOverlay() const {
    return ShowMetadataOverlay || ShowCategoryOverlay || ShowAudioOverlay || ShowRatingsOverlay ||
           ShowIconOverlay || ShowOfflineOverlay || ShowExcludedOverlay || ShowShortcutOverlay ||
           ShowTaggedOverlay || TransientOverlay || ShowAutoRotateOverlay || ShowDevelopedOverlay ||
           ShowEditedOverlay || ShowGeotaggedOverlay || ShowLabelOverlay || ShowCollectionOverlay || ShowSnapshots;
}

bool CThumbnailOptions::HasIconRowOverlays() const {
    return ShowMetadataOverlay || ShowCategoryOverlay || ShowCollectionOverlay || ShowAudioOverlay ||
           ShowAutoRotateOverlay || ShowDevelopedOverlay || ShowEditedOverlay || ShowGeotaggedOverlay ||
           ShowTaggedOverlay;
}

// ---- COnlineFileListOptions -------------------------------------------------------

COnlineFileListOptions::COnlineFileListOptions(std::string keyPath, SharedLocked<CFileListOptions> fileList)
    : COptionsTemplate(std::move(keyPath)), m_fileList(std::move(fileList)) {}

COnlineFileListOptions::~COnlineFileListOptions() { Save(); }

void COnlineFileListOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    OflSortField = Get(key, "OflSortField", 4);
    OflSortOrder = Get(key, "OflSortOrder", 1) != 0 ? 1 : 0;
    OflViewMode = Get(key, "OflViewMode", 0);
    OflShowDataTransferWarning = Get(key, "OflShowDataTransferWarning", 1) != 0 ? 1 : 0;
    OflImageHighlighting = Get(key, "OflImageHighlighting", 0);
    const int n = Get(key, "OflColumnCount", 0);
    for (int i = 0; i < n; ++i) {
        OnlineColumn c;
        c.Tag = Get(key, Indexed("OflColumn%02d_Tag", i), -1);
        c.Group = Get(key, Indexed("OflColumn%02d_Group", i), -1);
        c.Width = Get(key, Indexed("OflColumn%02d_Width", i), 0);
        Columns.push_back(c);
    }
    for (int i = 0; i < n; ++i) ColumnOrder.push_back(Get(key, Indexed("OflColumnOrder_%02d", i), 0));
    if (Columns.empty()) {
        Columns = {{4, 1, 100}, {9, 1, 100}, {10, 1, 100}, {52, 3, 100}};
        ColumnOrder = {0, 1, 2, 3};
    }
}

void COnlineFileListOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetDWORD("OflSortField", Dw(OflSortField));
    key.SetDWORD("OflSortOrder", OflSortOrder ? 1 : 0);
    key.SetDWORD("OflViewMode", Dw(OflViewMode));
    key.SetDWORD("OflShowDataTransferWarning", OflShowDataTransferWarning ? 1 : 0);
    key.SetDWORD("OflImageHighlighting", Dw(OflImageHighlighting));
    key.SetDWORD("OflColumnCount", Dw(static_cast<int>(Columns.size())));
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        const int n = static_cast<int>(i);
        key.SetDWORD(Indexed("OflColumn%02d_Tag", n).c_str(), Dw(Columns[i].Tag));
        key.SetDWORD(Indexed("OflColumn%02d_Group", n).c_str(), Dw(Columns[i].Group));
        key.SetDWORD(Indexed("OflColumn%02d_Width", n).c_str(), Dw(Columns[i].Width));
    }
    for (std::size_t i = 0; i < ColumnOrder.size(); ++i)
        key.SetDWORD(Indexed("OflColumnOrder_%02d", static_cast<int>(i)).c_str(), Dw(ColumnOrder[i]));
}

void COnlineFileListOptions::SetDefaults() {
    OflSortField = 4;
    OflSortOrder = 1;
    OflViewMode = 0;
    OflShowDataTransferWarning = 1;
    OflImageHighlighting = 0;
}

int COnlineFileListOptions::GetFullRowSelect() const {
    return m_fileList.With([](CFileListOptions& f) { return f.FullRowSelect; }, 0);
}

// ---- COnlineThumbnailOptions ------------------------------------------------------

COnlineThumbnailOptions::COnlineThumbnailOptions(std::string keyPath, SharedLocked<CThumbnailOptions> thumbnails)
    : COptionsTemplate(std::move(keyPath)), m_thumbnails(std::move(thumbnails)) {
    Load();
}

COnlineThumbnailOptions::~COnlineThumbnailOptions() { Save(); }

void COnlineThumbnailOptions::Load() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    OnlineThumbWidth = Get(key, "OnlineThumbWidth", 100);
}

void COnlineThumbnailOptions::Save() {
    CRegistryKey key(m_rootKey, m_keyPath.c_str());
    key.SetDWORD("OnlineThumbWidth", Dw(OnlineThumbWidth));
}

sys::SIZE COnlineThumbnailOptions::GetThumbnailSize() const {
    const float aspect = m_thumbnails.With([](CThumbnailOptions& t) { return t.ThumbAspect; }, 0.75f);
    return ThumbnailSizeFromAspect(0, OnlineThumbWidth, aspect);
}

int COnlineThumbnailOptions::GetMaxDisplayThumbSize() const {
    return m_thumbnails.With([](CThumbnailOptions& t) { return t.MaxDisplayThumbSize; }, 0);
}

bool COnlineThumbnailOptions::HasAnyOverlay() const {
    return m_thumbnails.With([](CThumbnailOptions& t) { return t.HasAnyOverlay(); }, false);
}
