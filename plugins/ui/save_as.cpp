#include "plugins/ui/save_as.h"

#include <unistd.h>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <filesystem>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/bitmap/dib_pixels.h"
#include "common/pimage/filters/framework/crop.h"
#include "common/pimage/layerfile/document_file.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "platform/system/eventlog.h"
#include "platform/system/fs.h"
#include "platform/system/text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "plugins/encode_params.h"
#include "plugins/ie_plug_in.h"
#include "plugins/image.h"
#include "plugins/image_file_writer.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_strings.h"
#include "plugins/plugin_text.h"
#include "plugins/ui/modal_hook.h"
#include "plugins/ui/progress_window.h"

namespace {

constexpr std::uint32_t kJpegFormatId = apl::FourCC("JPG");
constexpr std::uint32_t kTiffFormatId = apl::FourCC("TIFF");
constexpr std::uint32_t kLayeredFormatId = apl::FourCC("QELC");
constexpr const char* kLastRawFormatValue = "LastUsedSaveFormatForRAW";

// Controls of the options panel.
constexpr int kOptionsButton = 3402, kKeepProfile = 3422, kProfileName = 3421, kKeepMetadata = 3424, kCheck1 = 3425,
              kAttachNote = 3427, kLayerPages = 3428;

std::string Str(unsigned id) { return PlugInString(id); }

std::string Text(const std::string* s) { return s ? *s : std::string(); }

std::string Narrow(const std::u16string& s) { return plugtext::ToNarrow(std::u16string_view(s)); }

std::string FileTitleOf(const std::string& path) { return std::string(sys::PathFindFileName(path)); }

// The path with its extension replaced by `ext` (no dot).
std::string WithExtension(std::string path, const std::string& ext) {
    sys::PathRenameExtension(path, "." + ext);
    return path;
}

bool SameFile(const std::string& a, const std::string* b) { return b && sys::EqualsNoCase(a, *b); }

int Ask(unsigned text, unsigned caption) {
    return ui::MessageBox(nullptr, Str(text), Str(caption), ui::MB_OKCANCEL | ui::MB_ICONWARNING);
}

// The kinds a page keeps only with "keep the metadata".
const sys::GUID kMetadataKinds[] = {MDK_EXIF, MDK_IPTC, MDK_AUDIO, MDK_XMP, MDK_TEXTNOTE, MDK_NESTED};

// The encoder of a raw source: the DNG encoder or the raw decoder's file.
bool IsRawEncoder(const IE_PlugIn* e) { return e && (IsDngEncoderFile(e) || IsRawDecoderFile(e)); }

std::uint32_t FormatFlags(IE_PlugIn* encoder, int index) {
    const apl::IEP_FormatInfoS* f = encoder ? encoder->GetFormat(index) : nullptr;
    return f ? f->m_formatFlags : 0;
}

bool Keeps(IE_PlugIn* encoder, std::uint32_t formatId, const sys::GUID& kind) {
    return encoder && encoder->IsMetadataKindSupported(formatId, kind);
}

int Progress(void* data, unsigned done, unsigned total) { return SaveProgressWindow::Callback(data, done, total); }

void SetProgressText(SaveAsJob& job, unsigned id) {
    if (job.m_progress) job.m_progress->SetText(Str(id) + job.m_fileTitle);
}

void CloseProgress(SaveAsJob& job) {
    if (job.m_progress) job.m_progress->Close();
}

// ---- the options panel inside the file dialog ----------------------------------------------

SaveAsJob* g_dialogJob = nullptr;  // the job of the file dialog being shown
std::vector<SaveFilterEntry> g_dialogFilters;

class SaveOptionsPanel : public wxPanel {
public:
    SaveOptionsPanel(wxWindow* dialog, SaveAsJob& job) : m_job(job), m_options(*job.m_options) {
        ui::res::LoadPanel(this, dialog, 3403);
        m_dialog = wxDynamicCast(dialog, wxFileDialog);
        int index = -1;
        IE_PlugIn* encoder = PlugInManager().FindEncoder(m_options.m_formatId, &index);
        if (auto* name = wxDynamicCast(FindWindow(kProfileName), wxStaticText))
            name->SetLabel(m_options.m_profileName ? wxString::FromUTF8(Narrow(*m_options.m_profileName)) : wxString());
        Check(kKeepProfile, m_options.m_keepColorProfile);
        Check(kKeepMetadata, m_options.m_keepMetadata);
        Check(kCheck1, m_options.m_dialogCheck1);
        Check(kAttachNote, m_options.m_attachNote);
        Check(kLayerPages, m_options.m_layerPageOption);
        Show(kCheck1, m_options.m_offerCheck1 != 0);
        Show(kAttachNote, !m_options.m_noteText.empty());
        ApplyFormat(encoder, index);
        m_lastFilter = m_dialog ? m_dialog->GetFilterIndex() : -1;

        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOptions(); }, kOptionsButton);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            m_options.m_keepColorProfile = e.IsChecked() ? 1 : 0;
            if (wxWindow* w = FindWindow(kProfileName)) w->Enable(e.IsChecked());
        }, kKeepProfile);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_options.m_keepMetadata = e.IsChecked() ? 1 : 0; }, kKeepMetadata);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_options.m_dialogCheck1 = e.IsChecked() ? 1 : 0; }, kCheck1);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_options.m_attachNote = e.IsChecked() ? 1 : 0; }, kAttachNote);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_options.m_layerPageOption = e.IsChecked() ? 1 : 0; }, kLayerPages);
        const auto help = [this](wxEvent& e) {
            if (!m_options.m_helpCallback) return;
            static const int kHelpIds[] = {kOptionsButton, 3402, kKeepProfile, 3422, kKeepMetadata, 3424, 0, 0};
            if (auto* w = wxDynamicCast(e.GetEventObject(), wxWindow)) m_options.m_helpCallback(w, 12, kHelpIds);
        };
        Bind(wxEVT_HELP, help);
        Bind(wxEVT_CONTEXT_MENU, help);
        // The toolkit's dialog reports no change of its file type to the
        // panel: it is looked at a few times a second.
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PollFileType(); });
        m_timer.Start(200);
    }

    // The file type the dialog shows now (tests call it instead of waiting).
    void PollFileType() {
        if (!m_dialog) return;
        const int filter = m_dialog->GetFilterIndex();
        if (filter == m_lastFilter) return;
        m_lastFilter = filter;
        OnFileTypeChanged(filter);
    }

private:
    void Check(int id, std::int32_t on) {
        if (auto* box = wxDynamicCast(FindWindow(id), wxCheckBox)) box->SetValue(on != 0);
    }
    void Show(int id, bool on) {
        if (wxWindow* w = FindWindow(id)) w->Show(on);
    }

    // Which controls the format of `encoder` at `index` shows.
    void ApplyFormat(IE_PlugIn* encoder, int index) {
        m_encoder = encoder;
        m_index = index;
        const std::uint32_t id = m_options.m_formatId;
        if (wxWindow* options = FindWindow(kOptionsButton)) options->Enable((FormatFlags(encoder, index) & kFormatHasOptions) != 0);
        const bool profile = Keeps(encoder, id, MDK_ICC) && m_options.m_profileName;
        Show(kKeepProfile, profile);
        Show(kProfileName, profile);
        if (wxWindow* name = FindWindow(kProfileName)) name->Enable(m_options.m_keepColorProfile != 0);
        Show(kKeepMetadata, Keeps(encoder, id, MDK_EXIF) && m_options.m_offerKeepMetadata);
        Show(kLayerPages, id == kLayeredFormatId);
        Layout();
        if (GetSizer()) GetSizer()->SetSizeHints(this);
    }

    // A new file type: its encoder and format, a parameter block of its own
    // later, and the name's extension to match.
    void OnFileTypeChanged(int filter) {
        if (filter < 0 || filter >= static_cast<int>(g_dialogFilters.size())) return;
        const std::string& ext = g_dialogFilters[static_cast<std::size_t>(filter)].extension;
        int index = -1;
        IE_PlugIn* encoder = PlugInManager().FindEncoderForExtension(ext, &index);
        const apl::IEP_FormatInfoS* format = encoder ? encoder->GetFormat(index) : nullptr;
        if (!format) return;
        m_options.m_formatId = format->m_formatId;
        m_options.m_encodeParams.clear();  // the block belonged to the old format
        const std::string name = wxFileName(m_dialog->GetPath()).GetFullName().utf8_string();
        if (!name.empty()) m_dialog->SetFilename(wxString::FromUTF8(WithExtension(name, ext)));
        ApplyFormat(encoder, index);
    }

    void OnOptions() {
        if (!m_encoder || !(FormatFlags(m_encoder, m_index) & kFormatHasOptions)) return;
        const std::uint32_t id = m_options.m_formatId;
        const std::string key = Text(m_options.m_paramsKey), prefix = Text(m_options.m_paramsPrefix);
        if (m_options.m_encodeParams.empty()) m_options.m_encodeParams = LoadEncodeParams(key, prefix, id);
        if (m_options.m_encodeParams.empty()) return;
        m_encoder->ShowEncodeParamsDialog(id, m_options.m_encodeParams.data(), static_cast<wxWindow*>(this));
        // The dialog marks a block the user asked to remember.
        if (m_options.m_encodeParams.size() > 4 && (m_options.m_encodeParams[4] & 1))
            SaveEncodeParams(key, prefix, id, m_options.m_encodeParams);
    }

    SaveAsJob& m_job;
    CSaveAsOptions& m_options;
    wxFileDialog* m_dialog = nullptr;
    IE_PlugIn* m_encoder = nullptr;
    int m_index = -1;
    int m_lastFilter = -1;
    wxTimer m_timer;
};

wxWindow* CreateOptionsPanel(wxWindow* dialog) { return g_dialogJob ? new SaveOptionsPanel(dialog, *g_dialogJob) : nullptr; }

// The file dialog of ChooseSaveTarget; false on Cancel.
bool RunFileDialog(SaveAsJob& job) {
    CSaveAsOptions& o = *job.m_options;
    std::u16string list;
    const std::uint32_t offer = (o.m_offerDng ? 2u : 1u) | (o.m_offerLayered ? 16u : 0u);
    const int selected = PlugInManager().BuildSaveFilter(&list, o.m_formatId, offer);
    g_dialogFilters = ParseSaveFilter(list);
    wxString wildcard;
    for (const SaveFilterEntry& f : g_dialogFilters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wxString::FromUTF8(f.description) + "|*." + wxString::FromUTF8(f.extension);
    }
    const std::string title = o.m_dialogTitle ? Narrow(*o.m_dialogTitle) : Str(3412);
    std::string folder = Text(o.m_initialFolder);
    if (folder.empty()) {
        folder = o.m_targetPath;
        sys::PathRemoveFileSpec(folder);
    }
    wxFileDialog dialog(o.m_parent, wxString::FromUTF8(title), wxString::FromUTF8(folder),
                        wxString::FromUTF8(FileTitleOf(o.m_targetPath)), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!g_dialogFilters.empty()) dialog.SetFilterIndex(selected);
    g_dialogJob = &job;
    dialog.SetExtraControlCreator(CreateOptionsPanel);
    struct Forget {
        ~Forget() { g_dialogJob = nullptr; }
    } forget;
    for (;;) {
        if (RunPlugInModal(&dialog) != wxID_OK) return false;
        const std::string path = dialog.GetPath().utf8_string();
        // The source itself is refused as the target while the dialog is up.
        if (o.m_refuseSourceTarget && SameFile(path, o.m_sourcePath)) {
            ui::MessageBox(nullptr, Str(3426), title, ui::MB_OK | ui::MB_ICONWARNING);
            continue;
        }
        o.m_targetPath = path;
        break;
    }
    std::error_code ec;
    if (std::filesystem::exists(o.m_targetPath, ec) && ::access(o.m_targetPath.c_str(), W_OK) != 0) {
        ui::MessageBox(nullptr, Str(3418), Str(3412), ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    job.m_fileTitle = FileTitleOf(o.m_targetPath);
    return true;
}

// ---- pages ------------------------------------------------------------------------------------

// The page record of a bitmap (its pixels stay the bitmap's).
apl::IEP_PageInfoW PageRecord(const CDIBPtr& dib, std::int32_t pageNumber) {
    apl::IEP_PageInfoW record{};
    record.bitmapInfo = dib->GetInfo();
    record.bits = dib->GetBits();
    record.pixelFormat = static_cast<std::int32_t>(dib->GetPixelFormat());
    record.value48 = pageNumber;
    return record;
}

// The first page's record carries the job's metadata, as far as the
// switches keep it. `list` holds the copy the record points at.
void AttachMetadata(SaveAsJob& job, apl::IEP_PageInfoW* record, MetadataListPtr* list) {
    const CSaveAsOptions& o = *job.m_options;
    if (!job.m_metadata || job.m_metadata->GetCount() == 0) return;
    if (!o.m_keepColorProfile && !o.m_keepMetadata) return;
    list->reset(job.m_metadata->Clone());
    if (!o.m_keepColorProfile) (*list)->RemoveItems(MDK_ICC);
    if (!o.m_keepMetadata)
        for (const sys::GUID& kind : kMetadataKinds) (*list)->RemoveItems(kind);
    if (o.m_keepMetadata) {
        const std::string file =
            job.m_image ? plugtext::ToNarrow(job.m_image->GetSource() ? job.m_image->GetSource()->GetName(nullptr) : nullptr)
                        : job.m_fileTitle;
        const bool lacksNative = LacksNativeMetadataSupport(file.empty() ? job.m_fileTitle : file, nullptr);
        IE_PlugIn* source = PlugInManager().FindEncoder(o.m_sourceFormatId);
        SyncMetadataForSave(lacksNative, list->get(), o.m_exif, nullptr, nullptr, o.m_targetPath, IsRawEncoder(source),
                            !o.m_noMergeOption);
    }
    record->flags |= apl::kPageHasMetadata;
    record->metadata = list->get();
}

// A bitmap ready for the encoder: contiguous, premultiplied when asked.
CDIBPtr ReadyBitmap(const CDIBPtr& dib, bool premultiply) {
    CDIBPtr out = MakeContiguousDIB(dib);
    if (!out.IsEmpty() && premultiply && out->HasAlpha() && !IsDIBFullyOpaque(out) && !IsDIBFullyTransparent(out))
        out = PremultiplyAlpha(out);
    return out;
}

// The layered target: the composite with the root page's text, then every
// layer's pages with theirs.
bool WriteLayeredPages(SaveAsJob& job, CImageFileWriter& writer) {
    CSaveAsOptions& o = *job.m_options;
    std::vector<layerfile::QELCRawPage> pages;
    if (!layerfile::BuildDocumentPages(*o.m_layers, o.m_rootText1, o.m_rootText2, &pages) || pages.empty())
        return FailSave(job);
    if (o.m_layerPageOption)
        sys::DebugOut("Save As: the layers' page option is not read by the layered file's pages yet");
    pages[0].bitmap = ReadyBitmap(job.m_output, true);
    const void* params = o.m_encodeParams.empty() ? nullptr : o.m_encodeParams.data();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const CDIBPtr dib = i == 0 ? pages[0].bitmap : ReadyBitmap(pages[i].bitmap, true);
        if (dib.IsEmpty()) return FailSave(job);
        apl::IEP_PageInfoW record = PageRecord(dib, job.m_pageNumber);
        const std::u16string text = plugtext::ToWide(std::string_view(pages[i].text));
        if (!text.empty()) record.text80 = text.c_str();
        MetadataListPtr list;
        if (i == 0) AttachMetadata(job, &record, &list);
        if (writer.WritePageDIB(static_cast<int>(i), 1, &record, params, Progress, job.m_progress.get()) != 0)
            return FailSave(job);
    }
    return true;
}

}  // namespace

// ---- the job -------------------------------------------------------------------------------------

SaveAsJob::SaveAsJob(CSaveAsOptions& options) : m_options(&options) {
    if (options.m_mode == 2) {
        options.m_showProgress = 0;
        options.m_warnColorProfile = 0;
        options.m_warnAudio = 0;
        options.m_showErrors = 0;
        options.m_offerKeepMetadata = 0;
        options.m_offerCheck1 = 0;
    }
}

SaveAsJob::~SaveAsJob() = default;

std::vector<SaveFilterEntry> ParseSaveFilter(const std::u16string& list) {
    std::vector<SaveFilterEntry> out;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < list.size() && list[start] != u'\0') {
        const std::size_t end = list.find(u'\0', start);
        parts.push_back(plugtext::ToNarrow(std::u16string_view(list).substr(start, end - start)));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string ext = parts[i + 1];
        if (ext.rfind("*.", 0) == 0) ext.erase(0, 2);
        out.push_back({parts[i], sys::LowerCase(ext)});
    }
    return out;
}

bool RunSaveAsDialog(CSaveAsOptions& options) {
    SaveAsJob job(options);
    if (!ChooseSaveTarget(job)) return false;
    wxBusyCursor wait;
    return CheckSaveLosses(job) && PrepareSaveImage(job) && WriteSaveAsFile(job);
}

bool ChooseSaveTarget(SaveAsJob& job) {
    CSaveAsOptions& o = *job.m_options;
    CPlugInManager& manager = PlugInManager();
    IE_PlugIn* encoder = o.m_formatId ? manager.FindEncoder(o.m_formatId) : nullptr;
    if (!encoder && o.m_sourceImage) {
        o.m_formatId = o.m_sourceImage->GetFormatId();
        encoder = manager.FindEncoder(o.m_formatId);
    }
    if (o.m_sourceFormatId == 0 && o.m_sourceImage) o.m_sourceFormatId = o.m_sourceImage->GetFormatId();
    const std::string ext = plugtext::ExtensionOf(o.m_targetPath);
    if (!encoder && (o.m_mode == 1 || o.m_mode == 2) && !ext.empty() && manager.FindEncoderForExtension(ext)) {
        o.m_formatId = manager.GetFormatIdFromExtension(ext);
        job.m_fileTitle = FileTitleOf(o.m_targetPath);
        return true;
    }
    if (IsRawEncoder(encoder)) {
        // A raw source is saved in the format chosen for raw sources last time.
        o.m_formatId = PlugInRegKey(Text(o.m_paramsKey), false).GetDWORD(kLastRawFormatValue, kTiffFormatId);
        if (o.m_mode == 1) o.m_mode = 0;
    } else if (!encoder) {
        o.m_formatId = kJpegFormatId;
        if (o.m_mode == 1) o.m_mode = 0;
    }
    // The target's extension follows the format.
    std::uint32_t fromExtension = 0xFFFFFFFFu;
    if (!ext.empty() && encoder) {
        if (sys::EqualsNoCase(ext, "tif") || sys::EqualsNoCase(ext, "tiff"))
            fromExtension = IsRawDecoderFile(encoder) ? 0xFFFFFFFFu : kTiffFormatId;
        else
            fromExtension = manager.GetFormatIdFromExtension(ext);
    }
    std::string wanted;
    if (fromExtension != o.m_formatId && manager.GetEncoderExtension(o.m_formatId, &wanted) && !o.m_targetPath.empty())
        o.m_targetPath = WithExtension(o.m_targetPath, wanted);
    if (o.m_mode != 0) {
        job.m_fileTitle = FileTitleOf(o.m_targetPath);
        return true;
    }
    return RunFileDialog(job);
}

bool CheckSaveLosses(SaveAsJob& job) {
    CSaveAsOptions& o = *job.m_options;
    CPlugInManager& manager = PlugInManager();
    MetadataListPtr page;
    if (o.m_sourceImage) page.reset(o.m_sourceImage->GetPageMetadata(o.m_sourcePage, 0, nullptr));
    const auto holds = [&](const sys::GUID& kind) {
        return (page && page->HasKind(kind)) || (o.m_metadata && o.m_metadata->HasKind(kind));
    };
    int index = -1;
    IE_PlugIn* encoder = manager.FindEncoder(o.m_formatId, &index);
    job.m_hasAudio = holds(MDK_AUDIO);
    job.m_keepsAudio = Keeps(encoder, o.m_formatId, MDK_AUDIO);
    if (job.m_hasAudio && !job.m_keepsAudio && o.m_warnAudio && Ask(3414, 3412) != ui::IDOK) return false;
    job.m_hasProfile = holds(MDK_ICC);
    job.m_keepsProfile = Keeps(encoder, o.m_formatId, MDK_ICC);
    if (job.m_hasProfile && !job.m_keepsProfile && o.m_warnColorProfile) {
        IE_PlugIn* source = manager.FindEncoder(o.m_sourceFormatId);
        const bool sourceCanHold = IsRawEncoder(source) || Keeps(source, o.m_sourceFormatId, MDK_ICC);
        if (sourceCanHold && Ask(3420, 3412) != ui::IDOK) return false;
    }
    const std::uint32_t flags = FormatFlags(encoder, index);
    job.m_multiPage = (flags & kFormatMultiPage) != 0;
    job.m_wantsRawRender = (flags & kFormatWantsRawRender) != 0;
    job.m_keepsLayers = (flags & kFormatKeepsLayers) != 0;
    job.m_premultiply = (flags & kFormatPremultiply) != 0;
    job.m_pageTextKind = Keeps(encoder, o.m_formatId, MDK_PAGEPROPS);
    if (o.m_layers && o.m_layers->GetLayerCount() >= 2 && !job.m_keepsLayers && o.m_mode != 2 &&
        Ask(3428, 3412) != ui::IDOK)
        return false;
    if (o.m_encodeParams.empty()) o.m_encodeParams = LoadEncodeParams(Text(o.m_paramsKey), Text(o.m_paramsPrefix), o.m_formatId);
    return true;
}

bool PrepareSaveImage(SaveAsJob& job) {
    CSaveAsOptions& o = *job.m_options;
    if (o.m_showProgress) {
        job.m_progress = std::make_unique<SaveProgressWindow>(o.m_parent, Str(3412), 500);
        SetProgressText(job, 3415);
    }
    if (o.m_sourceImage) {
        job.m_image = std::make_shared<Image>(o.m_sourceImage->GetSource());
        job.m_ownsImage = true;
        if (!o.m_developSource.IsEmpty())
            sys::DebugOut("Save As: developing the raw source skipped (no develop processing in this build); "
                          "the source is decoded instead");
        SetProgressText(job, 3413);
        DecodeOptions decode;
        decode.bitsPerPixel = 24;
        decode.kind = o.m_decodeKind;
        decode.progress = Progress;
        decode.progressData = job.m_progress.get();
        if (o.m_deepOutput) {
            decode.bitsPerPixel = 64;
            decode.keepDeep = 1;
        }
        if (job.m_wantsRawRender) {
            decode.kind = 5;
            decode.bitsPerPixel = 64;
            decode.keepDeep = 1;
            decode.rawDefaults = 1;
        }
        if (job.m_image->IsLayeredOrAlphaFormat()) decode.alphaFlag = 1;
        const std::u16string& settings = o.m_sourceImage->GetDevelopSettings();
        if (!settings.empty()) {
            job.m_developSettings = settings;
            job.m_image->SetDevelopSettingsString(&job.m_developSettings,
                                                  static_cast<std::int32_t>(job.m_developSettings.size()));
        }
        if (job.m_image->SetCurrentPage(o.m_sourcePage) != 0 || job.m_image->Decode(decode) != 1) {
            CloseProgress(job);
            return false;
        }
        job.m_output = job.m_image->GetPageDIB(o.m_sourcePage);
        if (job.m_output.IsEmpty()) {
            CloseProgress(job);
            return false;
        }
        if (job.m_wantsRawRender && o.m_encodeParams.size() == 88)
            sys::DebugOut("Save As: the raw render record is not attached (no encoder of this build asks for one)");
        MetadataListPtr page(job.m_image->GetPageMetadata(o.m_sourcePage, 0, nullptr));
        job.m_metadata.reset(new CMetadataList);
        if (o.m_metadata) job.m_metadata->AppendList(*o.m_metadata);
        if (page) AppendMetadataList(job.m_metadata.get(), page.get());
        job.m_image->Reset(1);
    } else {
        if (o.m_metadata) job.m_metadata.reset(o.m_metadata->Clone());
        job.m_output = o.m_sourceDIB;
        if (job.m_output.IsEmpty() && o.m_document) job.m_output = o.m_document->RenderComposite();
        if (!job.m_output.IsEmpty()) {
            const bool partial =
                job.m_output->HasAlpha() && !IsDIBFullyOpaque(job.m_output) && !IsDIBFullyTransparent(job.m_output);
            const DIBPixelFormat documentFormat = o.m_layers ? o.m_layers->GetSourcePixelFormat() : 0;
            if (!job.m_keepsLayers && !partial && documentFormat != 0 && documentFormat != job.m_output->GetPixelFormat()) {
                job.m_output = ConvertDIBToFormat(job.m_output, documentFormat);
                if (job.m_output.IsEmpty()) {
                    CloseProgress(job);
                    return false;
                }
            }
            if (o.m_formatId == kLayeredFormatId && job.m_output->GetBitCount() == 64 && job.m_output->HasAlpha() &&
                !o.m_keep64ForLayered) {
                job.m_output = ConvertDIBToFormat(job.m_output, kDIB_BGRA32);
                if (job.m_output.IsEmpty()) {
                    CloseProgress(job);
                    return false;
                }
            }
        }
        if (o.m_sourcePath) {
            job.m_image = std::make_shared<Image>(*o.m_sourcePath, 0);
            job.m_ownsImage = true;
        }
    }
    if (o.m_crop && !job.m_output.IsEmpty()) {
        CCrop crop;
        CCropParams params(*o.m_crop);
        const CDIBPtr cropped = crop.Apply(job.m_output, params);
        if (!cropped.IsEmpty()) job.m_output = cropped;
    }
    return true;
}

bool WriteSaveAsFile(SaveAsJob& job) {
    CSaveAsOptions& o = *job.m_options;
    const StripsOffScope stripsOff;
    if (job.m_output.IsEmpty()) {
        CloseProgress(job);
        if (o.m_showErrors) ui::MessageBox(nullptr, Str(3411), Str(3410), ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    if (job.m_progress) {
        SetProgressText(job, 3416);
        job.m_progress->SetRange(job.m_image ? std::max(1, job.m_image->GetPageCount()) : 1);
    }
    CImageFileWriter writer;
    if (writer.Open(o.m_formatId, o.m_targetPath) != 0) return FailSave(job);
    const void* params = o.m_encodeParams.empty() ? nullptr : o.m_encodeParams.data();
    if (o.m_formatId == kLayeredFormatId && o.m_layers) {
        if (!WriteLayeredPages(job, writer)) return false;
    } else {
        const bool layeredSource = o.m_sourceFormatId == kLayeredFormatId;
        const bool fewLayers = !o.m_layers || o.m_layers->GetLayerCount() < 2;
        int pages = 1;
        if (job.m_multiPage && fewLayers && !layeredSource && job.m_image) {
            pages = job.m_image->GetPageCount();
            if (pages <= 0) return FailSave(job);
        }
        for (int i = 0; i < pages; ++i) {
            CDIBPtr dib = job.m_output;
            if (i != o.m_sourcePage && pages > 1) {
                DecodeOptions decode;
                decode.bitsPerPixel = 64;
                decode.keepDeep = 1;
                decode.kind = o.m_decodeKind;
                if (job.m_image->SetCurrentPage(i) != 0 || job.m_image->Decode(decode) != 1) return FailSave(job);
                dib = job.m_image->GetDeepDIB(i);
                if (dib.IsEmpty()) dib = job.m_image->GetPageDIB(i);
                job.m_image->FreePageBitmaps(i);
            }
            dib = ReadyBitmap(dib, job.m_premultiply);
            if (dib.IsEmpty()) return FailSave(job);
            apl::IEP_PageInfoW record = PageRecord(dib, job.m_pageNumber);
            MetadataListPtr list;
            if (i == 0) AttachMetadata(job, &record, &list);
            if (writer.WritePageDIB(i, 1, &record, params, Progress, job.m_progress.get()) != 0) return FailSave(job);
            if (job.m_progress) job.m_progress->SetPos(i + 1);
        }
    }
    if (job.m_ownsImage) job.m_image.reset();
    std::error_code ec;
    const bool isSource = SameFile(o.m_targetPath, o.m_sourcePath);
    const bool exists = std::filesystem::exists(o.m_targetPath, ec);
    const bool replacing = (exists && !isSource) || (isSource && o.m_sourceAsReplace);
    const bool flag = isSource && !o.m_sourceAsReplace ? o.m_sourceFlag != 0 : false;
    const std::string note = o.m_noteText;
    const std::string* attached = o.m_attachNote && !replacing && !note.empty() ? &note : nullptr;
    IReplaceApproval* approval = o.m_sourcePath ? o.m_replaceApproval : nullptr;
    const std::int32_t r = writer.Finish(Progress, job.m_progress.get(), false, approval, o.m_approvalValue,
                                         replacing ? 1 : 0, flag, attached);
    const bool cancelled = job.m_progress && job.m_progress->IsCancelled();
    CloseProgress(job);
    if (r != 0) {
        if (!cancelled && o.m_showErrors) ui::MessageBox(nullptr, Str(3408), Str(3410), ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    if (IsRawEncoder(PlugInManager().FindEncoder(o.m_sourceFormatId)))
        PlugInRegKey(Text(o.m_paramsKey), true).SetDWORD(kLastRawFormatValue, o.m_formatId);
    return true;
}

bool FailSave(SaveAsJob& job) {
    CloseProgress(job);
    if (job.m_options->m_showErrors)
        ui::MessageBox(nullptr, Str(3408), Str(3410), ui::MB_OK | ui::MB_ICONERROR);
    return false;
}

// ---- the four-answer question --------------------------------------------------------------

void AskQuestionAll(QuestionAllRecord& record, wxWindow* owner) {
    wxDialog dialog;
    if (!ui::res::LoadDialog(&dialog, owner, 4582)) return;
    dialog.SetTitle(wxString::FromUTF8(record.caption.substr(0, 80)));
    if (auto* icon = wxDynamicCast(dialog.FindWindow(4576), wxStaticBitmap))
        icon->SetBitmap(wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX, wxSize(32, 32)));
    if (auto* text = wxDynamicCast(dialog.FindWindow(4577), wxStaticText)) {
        text->SetLabel(wxString::FromUTF8(record.text.substr(0, 256)));
        text->Wrap(360);
    }
    const std::pair<int, std::int32_t> buttons[] = {
        {4580, kAnswerYes}, {4581, kAnswerYesToAll}, {4578, kAnswerNo}, {4579, kAnswerNoToAll}};
    for (const auto& [id, answer] : buttons) {
        dialog.Bind(wxEVT_BUTTON, [&record, &dialog, answer = answer](wxCommandEvent&) {
            record.answer = answer;
            dialog.EndModal(wxID_OK);
        }, id);
    }
    // Only the four buttons end the question: the close box and Escape do not.
    dialog.Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) {
        if (e.CanVeto()) e.Veto();
    });
    dialog.SetEscapeId(wxID_NONE);
    dialog.Fit();
    dialog.CentreOnParent();
    RunPlugInModal(&dialog);
}
