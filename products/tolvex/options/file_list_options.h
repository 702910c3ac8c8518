// The settings groups of the thumbnail lists, all kept in the option set's
// key:
//   CFileListOptions        the Manage-mode file list: view style, sorting,
//                           grouping, kinds of files shown, the details
//                           view's columns (sub-keys "Columns" and
//                           "TPColumns") and the metadata fields of tiles,
//                           thumbnails and info tips; also the viewer's film
//                           strip over "<root>\RawProcess";
//   CThumbnailOptions       thumbnail size and shape, spacing, borders and
//                           overlay icons;
//   COnlineFileListOptions  the Online mode's list and its columns;
//   COnlineThumbnailOptions the Online mode's thumbnail width; shape and
//                           overlays come from the set's thumbnail group.
// Sizes marked as 96 dpi are stored at 96 dpi and held in screen pixels.
// Load appends to the lists, so each group is loaded once; every group
// writes itself back from its destructor.
#pragma once

#include <string>
#include <vector>

#include "core/containers/shared_locked.h"
#include "core/containers/table.h"
#include "products/tolvex/options/options_template.h"
#include "platform/system/wintypes.h"

// One metadata field of a thumbnail layout.
struct CTilesInfo {
    int Tag = 0;
    int Group = 0;
    int Count = 1;
};

// Created empty, 32 slots, growing by 64, not owning its records.
class CTilesInfoTable : public Table<CTilesInfo> {
public:
    CTilesInfoTable() : Table<CTilesInfo>(32) { SetGrowStep(64); }
};

// One column of the details view; the third field is -1 for loaded columns
// and not stored.
struct ColumnInfo {
    int Tag = -1;
    int Group = -1;
    int Extra = -1;
};

class ColumnInfoTable : public Table<ColumnInfo> {
public:
    ColumnInfoTable() : Table<ColumnInfo>(32) { SetGrowStep(64); }
};

// The fields shown on tiles, under thumbnails and in info tips. The setters
// take over the table's records (the caller's table must not own them); the
// getters fill the caller's table with the group's records, not owned.
class ITilesPickerOptions {
public:
    virtual ~ITilesPickerOptions() = default;
    virtual void SetTilesFields(CTilesInfoTable& table) = 0;
    virtual void SetThumbsFields(CTilesInfoTable& table) = 0;
    virtual void SetInfoTipsFields(CTilesInfoTable& table) = 0;
    virtual void GetTilesFields(CTilesInfoTable& table) = 0;
    virtual void GetThumbsFields(CTilesInfoTable& table) = 0;
    virtual void GetInfoTipsFields(CTilesInfoTable& table) = 0;
};

// The size of a thumbnail cell: below 1 the aspect is the height over the
// width of a landscape cell, above 1 a portrait cell is (2 - aspect) times as
// wide as high. `useFixedSize` replaces the width with DpiScaleY(80).
sys::SIZE ThumbnailSizeFromAspect(int useFixedSize, int width, float aspect);

class CFileListOptions : public ITilesPickerOptions, public COptionsTemplate {
public:
    // Loads at once.
    explicit CFileListOptions(std::string keyPath);
    ~CFileListOptions() override;

    void Load() override;
    void Save() override;
    // Resets the display switches; sorting, view style, view-by values,
    // grouping, columns and field lists keep their values.
    void SetDefaults() override;

    void SetTilesFields(CTilesInfoTable& table) override;
    void SetThumbsFields(CTilesInfoTable& table) override;
    void SetInfoTipsFields(CTilesInfoTable& table) override;
    void GetTilesFields(CTilesInfoTable& table) override;
    void GetThumbsFields(CTilesInfoTable& table) override;
    void GetInfoTipsFields(CTilesInfoTable& table) override;

    // Takes over the records; the order becomes 0..N-1 and every width
    // DpiScaleX(100).
    void SetColumns(ColumnInfoTable& columns);
    void SetColumnOrder(const int* order);
    // The column sorted by (first whose Tag is SortFieldTag); false when none
    // or while SortColumnOff is set.
    bool GetSortColumnIndex(int* index);
    // Call after changing SortFieldTag.
    void InvalidateSortColumn() { m_sortIndexValid = false; }

    int SortReverse = 0;
    int UseAnimations = 1;
    int ShowInfoTips = 0;
    int ShowPopupsWithShift = 0;
    int AutoHideInfoTips = 0;
    int ShowTextInfoTips = 0;
    int ShowTipThumbs = 0;
    int ShowGrid = 0;
    int FullRowSelect = 1;
    int FilmStripMode = 0;
    int GroupArchives = 0;
    int AutoSelectNewFiles = 1;
    int AutoRefresh = 1;
    int FLStyle = 0;
    int ClickToRename = 1;
    int UseEmbeddedThumbnails = 1;
    int GenerateHighQualityThumb = 1;
    int UseSmartCompare = 1;
    int ShowFilelistToolbar = 1;
    int ShowFilelistBottomToolbar = 1;
    int HighlightStyle = 2;
    int RememberFolderSort = 1;
    int HighlightSortColumn = 1;
    int ColumnAutoWidth = 0;
    int ViewByRating = -1;
    int ViewByCategory = -1;
    int ViewByCategoryID = -1;
    int ViewByCollection = -1;
    int ViewByCollectionID = -1;
    int ShowAllFiles = 1;
    int ShowImageFiles = 1;
    int ShowDocumentFiles = 1;
    int ShowPdfFiles = 1;
    int ShowMediaFiles = 1;
    int ShowArchiveFiles = 1;
    int ShowFolders = 1;
    int ShowHiddenFiles = 0;
    int ShowThmFiles = 0;
    int ShowXmpFiles = 0;
    int ShowOrphanFiles = 1;
    int GroupByID = 0;
    int GroupReverse = 0;
    int GroupingFieldTag = -1;
    int ImportExifMetadata = 1;
    int AlwaysExcludeRemovableDrives = 1;
    int AlwaysExcludeCDDrives = 1;
    int DBDateMode = 1;
    int EmbedPendingForTagged = 0;

    CTilesInfoTable Tiles;
    CTilesInfoTable Thumbs;
    CTilesInfoTable InfoTips;
    int TilesCount = 0;
    int ThumbsCount = 0;
    int ThumbsCountTotal = 0;
    int InfoTipsCount = -1;  // -1: the info-tip fields were never chosen
    int InfoTipsCountTotal = 0;

    ColumnInfoTable Columns;
    std::vector<int> ColumnOrder;
    std::vector<int> ColumnWidths;        // screen pixels
    std::vector<int> SecondColumnWidths;  // screen pixels, the view style 5 widths
    int SortFieldTag = 4;
    int UserSortFieldTag = -1;
    bool UserSortSet = false;
    bool SortColumnOff = false;

private:
    void LoadColumns();
    int m_sortIndex = -1;
    bool m_sortIndexValid = false;
};

class CThumbnailOptions : public COptionsTemplate {
public:
    explicit CThumbnailOptions(std::string keyPath);
    ~CThumbnailOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    sys::SIZE GetThumbnailSize(int useFixedSize) const {
        return ThumbnailSizeFromAspect(useFixedSize, ThumbWidth, ThumbAspect);
    }
    bool HasAnyOverlay() const;
    // Overlays drawn in the icon row under a thumbnail.
    bool HasIconRowOverlays() const;

    int ThumbSpacingX = 1;
    int ThumbSpacingY = 1;
    int ThumbBorderSize = 3;
    int ShowThumbStyle = 0;
    int ShowLabels = 1;
    int ShowThumbOnFolder = 1;
    int ShowThumbBackground = 1;
    int ShowDropShadow = 0;
    int ThumbHighQualityScaling = 0;
    int ThumbWidth = 130;  // screen pixels (stored at 96 dpi)
    float ThumbAspect = 0.75f;
    int ShowMetadataOverlay = 1;
    int ShowCategoryOverlay = 1;
    int ShowCollectionOverlay = 1;
    int ShowAudioOverlay = 1;
    int ShowRatingsOverlay = 1;
    int ShowIconOverlay = 1;
    int ShowShortcutOverlay = 1;
    int ShowOfflineOverlay = 1;
    int ShowExcludedOverlay = 1;
    int ShowTaggedOverlay = 1;
    int ShowAutoRotateOverlay = 1;
    int ShowDevelopedOverlay = 1;
    int ShowEditedOverlay = 1;
    int ShowGeotaggedOverlay = 1;
    int ShowSnapshots = 1;
    int ShowLabelOverlay = 1;
    int ShowUnsetOverlay = 1;
    int OverlayIconMode = 1;
    int OverlayIconModeSaved = 1;
    int OverlayIconPreset = 0;
    int MaxDisplayThumbSize = 320;  // read, never written
    int StoreMaxThumbSize = 1;
    int TransientOverlay = 0;  // not stored; cleared after every Load
};

struct OnlineColumn {
    int Tag = -1;
    int Group = -1;
    int Width = 0;
};

class COnlineFileListOptions : public COptionsTemplate {
public:
    COnlineFileListOptions(std::string keyPath, SharedLocked<CFileListOptions> fileList);
    ~COnlineFileListOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    // The file list's "FullRowSelect", read under that group's lock.
    int GetFullRowSelect() const;

    int OflSortField = 4;
    int OflSortOrder = 1;  // 0 or 1
    int OflViewMode = 0;
    int OflShowDataTransferWarning = 1;  // 0 or 1
    int OflImageHighlighting = 0;
    std::vector<OnlineColumn> Columns;
    std::vector<int> ColumnOrder;

private:
    SharedLocked<CFileListOptions> m_fileList;
};

class COnlineThumbnailOptions : public COptionsTemplate {
public:
    // Loads at once.
    COnlineThumbnailOptions(std::string keyPath, SharedLocked<CThumbnailOptions> thumbnails);
    ~COnlineThumbnailOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override { OnlineThumbWidth = 100; }

    // Each reads the set's thumbnail group under its lock.
    sys::SIZE GetThumbnailSize() const;
    int GetMaxDisplayThumbSize() const;
    bool HasAnyOverlay() const;

    int OnlineThumbWidth = 100;

private:
    SharedLocked<CThumbnailOptions> m_thumbnails;
};
