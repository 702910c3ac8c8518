// Save As on a display: direct saves by the target's extension, the file
// dialog opening on the right format (raw sources remember theirs), the
// options panel following the file type, the questions about what a format
// cannot keep, refusing the source as the target, the metadata switches,
// pages, cropping, the layered target, and the four-answer question.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>

#include "common/pimage/layers/em_layer.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/metadata_item.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/tests/widget_render.h"
#include "plugins/encode_params.h"
#include "plugins/plugin_registry.h"
#include "plugins/tests/writer_fixture.h"
#include "plugins/ui/plugin_settings.h"
#include "plugins/ui/save_as.h"

using namespace writertest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t Id(const char* s) { return apl::FourCC(s); }

void Settle() {
    for (int i = 0; i < 10; ++i) {
        uitest::SettleToolkit();
        wxMilliSleep(10);
    }
}

void Shoot(wxWindow* w, const std::string& name) {
    Settle();
    const wxImage shot = uitest::RenderWidgets(w);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(std::string(TOLVEX_TEST_BUILD_DIR) + "/ui-test-" + name + ".png"),
                              wxBITMAP_TYPE_PNG));
}

// Runs the dialog modally; each tick of a timer performs the next step, and
// after the last one the dialog ends with `answer`.
int Drive(wxDialog* dialog, std::vector<std::function<void()>> steps, int answer) {
    wxTimer timer;
    std::size_t next = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (next < steps.size()) {
            steps[next++]();
        } else {
            timer.Stop();
            dialog->EndModal(answer);
        }
    });
    timer.Start(300);
    return dialog->ShowModal();
}

// The description of the dialog's selected file type.
std::string SelectedType(wxFileDialog* d) {
    const wxArrayString parts = wxStringTokenize(d->GetWildcard(), "|", wxTOKEN_RET_EMPTY_ALL);
    const std::size_t at = 2 * static_cast<std::size_t>(d->GetFilterIndex());
    return at < parts.size() ? parts[at].utf8_string() : std::string();
}

int TypeIndex(wxFileDialog* d, const std::string& prefix) {
    const wxArrayString parts = wxStringTokenize(d->GetWildcard(), "|", wxTOKEN_RET_EMPTY_ALL);
    for (std::size_t i = 0; i < parts.size(); i += 2)
        if (parts[i].utf8_string().rfind(prefix, 0) == 0) return static_cast<int>(i / 2);
    return -1;
}

std::string FileNameIn(wxFileDialog* d) { return fs::path(d->GetPath().utf8_string()).filename().string(); }

CDIBPtr Solid(int w, int h, std::uint8_t v) {
    CDIBPtr dib = GetDIBFactory()->GetDIB(w, h, 32);
    for (int y = 0; y < h; ++y) std::memset(dib->GetScanLine(y), v, static_cast<std::size_t>(w) * 4);
    return dib;
}

std::shared_ptr<CEMMultiLayerManager> ThreeLayers() {
    auto doc = std::make_shared<CEMMultiLayerManager>();
    doc->SetSize(kW, kH);
    for (int i = 0; i < 3; ++i) {
        auto layer = std::make_shared<CEMLayer>();
        layer->SetName("Layer " + std::to_string(i));
        layer->SetImage(Solid(kW, kH, static_cast<std::uint8_t>(60 + 60 * i)));
        doc->InsertLayer(layer, i);
    }
    return doc;
}

class SaveAsTest : public WriterFixture {
protected:
    void SetUp() override {
        WriterFixture::SetUp();
        if (IsSkipped()) return;
        ui::res::SetLanguage(1033);
        ui::SetMessageBoxHook([this](const std::string& text, const std::string&, ui::UINT) {
            messages.push_back(text);
            return answer;
        });
        SetPlugInDialogHookForTesting([this](wxDialog* d) {
            ++dialogs;
            return dialogHook ? dialogHook(d) : wxID_CANCEL;
        });
    }
    void TearDown() override {
        SetPlugInDialogHookForTesting(nullptr);
        ui::SetMessageBoxHook(nullptr);
        WriterFixture::TearDown();
    }
    // A direct save of the test picture to `name` in the test folder.
    void Direct(CSaveAsOptions& o, const std::string& name, int mode) {
        o.m_sourceDIB = MakeSource(Src::Bgr24, kW, kH);
        o.m_targetPath = dir + "/" + name;
        o.m_mode = mode;
    }
    bool Asked(unsigned id) const {
        return std::find(messages.begin(), messages.end(), ui::res::LoadString(id)) != messages.end();
    }
    void LinkAs(const std::string& folder, const std::string& file, const std::string& as) {
        fs::create_symlink(plugtest::PlugInPath(folder, file), plugins + "/" + as);
    }
    void Restart(std::int32_t layered) {
        PlugInManager().ShutdownPlugInManager();
        PlugInManagerParams params;
        params.productName = "Tolvex";
        PlugInManager().InitPlugInManager(params, 1, layered);
        PlugInManager().EnableSilentQuarantine();
        PlugInManager().AddPlugInFolder(plugins);
        PlugInManager().ScanPlugInFolders(kKindAll);
    }

    std::vector<std::string> messages;
    int answer = ui::IDOK;
    int dialogs = 0;
    std::function<int(wxDialog*)> dialogHook;
};

TEST_F(SaveAsTest, DirectSavesTakeTheFormatOfTheTargetsExtension) {
    struct Case {
        const char* name;
        int mode;
        const char* format;
    };
    const Case cases[] = {{"a.png", 1, "PNG"}, {"b.jpg", 2, "JPG"}, {"c.tif", 1, "TIFF"}, {"d.webp", 2, "WEBP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSaveAsOptions o;
        Direct(o, c.name, c.mode);
        ASSERT_TRUE(RunSaveAsDialog(o));
        EXPECT_EQ(o.m_formatId, Id(c.format));
        const Pixels back = DecodeFile(o.m_targetPath);
        EXPECT_EQ(back.width, kW);
        EXPECT_EQ(back.height, kH);
        // Mode 2 asks nothing and shows nothing.
        EXPECT_EQ(o.m_showErrors, c.mode == 2 ? 0 : 1);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SaveAsTest, TheDialogOpensOnTheFormatTheSourceCalls) {
    // A raw source: an encoder living in the DNG encoder's file.
    LinkAs("kinds", "IE_TestWide.apl", "IE_DNG.apl");
    Restart(0);
    const std::string key = "Software\\QEL Systems\\Tolvex Test\\SaveAs";
    struct Case {
        const char* name;
        std::uint32_t format;
        const char* target;
        std::uint32_t remembered;  // LastUsedSaveFormatForRAW, 0: none
        const char* type;
        const char* file;
    };
    const Case cases[] = {
        {"a format without an encoder", 0, "e.xyz", 0, "JPG", "e.jpg"},
        {"a raw source the first time", Id("TENC"), "raw.tenc", 0, "TIF", "raw.tif"},
        {"a raw source after a PNG save", Id("TENC"), "raw.tenc", Id("PNG"), "PNG", "raw.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::RegDeleteValue(PlugInRegKey(key, true).Handle(), "LastUsedSaveFormatForRAW");
        if (c.remembered) PlugInRegKey(key, true).SetDWORD("LastUsedSaveFormatForRAW", c.remembered);
        CSaveAsOptions o;
        Direct(o, c.target, 1);
        o.m_formatId = c.format;
        o.m_paramsKey = &key;
        std::string type, file;
        dialogHook = [&](wxDialog* d) {
            auto* fd = wxDynamicCast(d, wxFileDialog);
            return Drive(d,
                         {[&] {
                             type = SelectedType(fd);
                             file = FileNameIn(fd);
                         }},
                         wxID_CANCEL);
        };
        EXPECT_FALSE(RunSaveAsDialog(o));
        EXPECT_EQ(type.substr(0, std::string(c.type).size()), c.type);
        EXPECT_EQ(file, c.file);
        EXPECT_FALSE(fs::exists(dir + "/" + c.file));
    }
}

TEST_F(SaveAsTest, ChangingTheFileTypeRenamesAndForgetsTheOldParameters) {
    LinkAs("kinds", "IE_TestWide.apl", "IE_DNG.apl");
    Restart(0);
    const std::string key = "Software\\QEL Systems\\Tolvex Test\\SaveAs", prefix = "SaveOptions";
    const std::u16string profile = u"sRGB IEC61966-2.1";
    CSaveAsOptions o;
    Direct(o, "photo.jpg", 0);
    o.m_formatId = Id("JPG");
    o.m_sourceFormatId = Id("TENC");  // a raw source: the format chosen is remembered
    o.m_paramsKey = &key;
    o.m_paramsPrefix = &prefix;
    o.m_profileName = &profile;
    o.m_noteText = "A note";
    o.m_encodeParams = LoadEncodeParams(key, prefix, Id("JPG"));
    ASSERT_FALSE(o.m_encodeParams.empty());
    struct Seen {
        bool options, profile, metadata, note, layers;
        std::string file;
        bool paramsKept;
        std::uint32_t format;
    } jpeg{}, png{};
    const auto look = [&](wxFileDialog* fd, Seen* s) {
        wxWindow* panel = fd->GetExtraControl();
        ASSERT_NE(panel, nullptr);
        s->options = panel->FindWindow(3402)->IsEnabled();
        s->profile = panel->FindWindow(3422)->IsShown() && panel->FindWindow(3421)->IsShown();
        s->metadata = panel->FindWindow(3424)->IsShown();
        s->note = panel->FindWindow(3427)->IsShown();
        s->layers = panel->FindWindow(3428)->IsShown();
        s->file = FileNameIn(fd);
        s->paramsKept = !o.m_encodeParams.empty();
        s->format = o.m_formatId;
    };
    dialogHook = [&](wxDialog* d) {
        auto* fd = wxDynamicCast(d, wxFileDialog);
        return Drive(d,
                     {[&] { look(fd, &jpeg); },
                      [&] { Shoot(fd, "save-as-jpeg"); },
                      [&] { fd->SetFilterIndex(TypeIndex(fd, "PNG")); },
                      [&] { look(fd, &png); }},
                     wxID_OK);
    };
    ASSERT_TRUE(RunSaveAsDialog(o));
    EXPECT_TRUE(jpeg.options && jpeg.profile && jpeg.metadata && jpeg.note);
    EXPECT_FALSE(jpeg.layers);
    EXPECT_EQ(jpeg.file, "photo.jpg");
    EXPECT_TRUE(jpeg.paramsKept);
    EXPECT_EQ(png.file, "photo.png");
    EXPECT_FALSE(png.paramsKept);
    EXPECT_EQ(png.format, Id("PNG"));
    // Written as PNG under the new name; the raw source remembers PNG.
    EXPECT_EQ(o.m_targetPath, dir + "/photo.png");
    EXPECT_EQ(DecodeFile(o.m_targetPath).width, kW);
    EXPECT_EQ(PlugInRegKey(key, false).GetDWORD("LastUsedSaveFormatForRAW", 0), Id("PNG"));
}

TEST_F(SaveAsTest, QuestionsAboutWhatTheFormatCannotKeep) {
    MetadataListPtr audio(new CMetadataList);
    {
        MetadataItemPtr item(new CBlobMetadataItem(MDK_AUDIO, "RIFF", 4));
        audio->AddItem(item.get());
    }
    struct Case {
        const char* name;
        bool withAudio, withLayers;
        int mode;
        int answer;
        unsigned question;  // 0: none asked
        bool written;
    };
    const Case cases[] = {
        {"audio, cancelled", true, false, 1, ui::IDCANCEL, 3414, false},
        {"audio, confirmed", true, false, 1, ui::IDOK, 3414, true},
        {"audio without questions", true, false, 2, ui::IDCANCEL, 0, true},
        {"three layers, cancelled", false, true, 1, ui::IDCANCEL, 3428, false},
        {"three layers without questions", false, true, 2, ui::IDCANCEL, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSaveAsOptions o;
        Direct(o, "q" + std::to_string(n++) + (c.withAudio ? ".png" : ".jpg"), c.mode);
        if (c.withAudio) o.m_metadata = audio.get();
        if (c.withLayers) o.m_layers = ThreeLayers();
        messages.clear();
        answer = c.answer;
        EXPECT_EQ(RunSaveAsDialog(o), c.written);
        EXPECT_EQ(fs::exists(o.m_targetPath), c.written);
        EXPECT_EQ(messages.size(), c.question ? 1u : 0u);
        if (c.question) {
            EXPECT_TRUE(Asked(c.question));
        }
    }
}

TEST_F(SaveAsTest, TheSourceFileIsRefusedAsTheTarget) {
    const std::string source = dir + "/original.png";
    ASSERT_EQ(EncodeDIBToFile(MakeSource(Src::Bgr24, kW, kH), Id("PNG"), nullptr, source, nullptr, nullptr), 0);
    const std::vector<std::uint8_t> before = ReadAll(source);
    CSaveAsOptions o;
    Direct(o, "copy.png", 0);
    o.m_sourcePath = &source;
    o.m_refuseSourceTarget = 1;
    int shown = 0;
    dialogHook = [&](wxDialog* d) {
        if (++shown > 1) return static_cast<int>(wxID_CANCEL);  // the second time the user gives up
        // Another spelling of the source's name.
        return Drive(d, {[&] { wxDynamicCast(d, wxFileDialog)->SetPath(wxString::FromUTF8(dir + "/ORIGINAL.PNG")); }},
                     wxID_OK);
    };
    EXPECT_FALSE(RunSaveAsDialog(o));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Asked(3426));
    EXPECT_EQ(ReadAll(source), before);
}

TEST_F(SaveAsTest, MetadataSwitchesDecideWhatTheFileKeeps) {
    MetadataListPtr metadata(MakeSaveMetadata());
    struct Case {
        int keepProfile, keepMetadata;
        bool profile, exif;
    };
    const Case cases[] = {{1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.keepProfile << ", metadata " << c.keepMetadata);
        CSaveAsOptions o;
        Direct(o, "m" + std::to_string(n++) + ".jpg", 2);
        o.m_metadata = metadata.get();
        o.m_keepColorProfile = c.keepProfile;
        o.m_keepMetadata = c.keepMetadata;
        ASSERT_TRUE(RunSaveAsDialog(o));
        MetadataListPtr back(ReadMetadataFromFile(o.m_targetPath, false));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->HasKind(MDK_ICC), c.profile);
        EXPECT_EQ(back->HasKind(MDK_EXIF), c.exif);
    }
}

TEST_F(SaveAsTest, PagesAndCropping) {
    // A source of three pages of different widths.
    const std::string source = dir + "/pages.tif";
    {
        CImageFileWriter writer;
        ASSERT_EQ(writer.Open(Id("TIFF"), source), 0);
        for (int i = 0; i < 3; ++i) {
            const CDIBPtr dib = MakeSource(Src::Bgr24, kW + 4 * i, kH);
            apl::IEP_PageInfoW page{};
            page.bitmapInfo = dib->GetInfo();
            page.bits = dib->GetBits();
            page.pixelFormat = static_cast<std::int32_t>(dib->GetPixelFormat());
            ASSERT_EQ(writer.WritePageDIB(i, 1, &page, nullptr, nullptr, nullptr), 0);
        }
        ASSERT_EQ(writer.Finish(nullptr, nullptr, false), 0);
    }
    const sys::RECT crop{4, 2, 20, 12};
    struct Case {
        const char* name;
        const char* format;  // null: the source's own
        int page;
        const sys::RECT* crop;
        const char* written;      // the file name the save ends with
        int pages, width, height;  // of the written file, its first page
    };
    const Case cases[] = {{"all.tif", nullptr, 0, nullptr, "all.tif", 3, kW, kH},
                          // The source's format decides, and the name follows it.
                          {"renamed.png", nullptr, 0, nullptr, "renamed.tif", 3, kW, kH},
                          {"second.png", "PNG", 1, nullptr, "second.png", 1, kW + 4, kH},
                          {"cropped.png", "PNG", 2, &crop, "cropped.png", 1, 16, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSaveAsOptions o;
        o.m_sourceImage = std::make_shared<Image>(source, 0);
        o.m_formatId = c.format ? Id(c.format) : 0;
        o.m_sourcePage = c.page;
        o.m_crop = c.crop;
        o.m_targetPath = dir + "/" + c.name;
        o.m_mode = 2;
        ASSERT_TRUE(RunSaveAsDialog(o));
        EXPECT_EQ(o.m_targetPath, dir + "/" + c.written);
        int pages = 0;
        const Pixels first = DecodeFile(o.m_targetPath, 0, &pages);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(first.width, c.width);
        EXPECT_EQ(first.height, c.height);
    }
}

TEST_F(SaveAsTest, TheLayeredTargetGetsTheCompositeAndEveryLayerWithItsText) {
    Link("IE_TestLayered.apl", "kinds");
    Restart(1);
    MetadataListPtr metadata(MakeSaveMetadata());
    CSaveAsOptions o;
    Direct(o, "doc.qelc", 2);
    o.m_formatId = Id("QELC");
    o.m_layers = ThreeLayers();
    o.m_metadata = metadata.get();
    o.m_rootText1 = "Tolvex";
    o.m_rootText2 = "1.0";
    ASSERT_TRUE(RunSaveAsDialog(o));
    std::ifstream in(o.m_targetPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("page=", 0) == 0) lines.push_back(line);
    // The composite and the three layers, each page with its text; the
    // composite alone carries the metadata.
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(lines[i].find("size=40x28"), std::string::npos);
        EXPECT_NE(lines[i].find(i == 0 ? "metadata=1" : "metadata=0"), std::string::npos);
        EXPECT_NE(lines[i].find("text=<"), std::string::npos);
    }
    EXPECT_TRUE(messages.empty());  // the layered format keeps layers: no question
}

TEST_F(SaveAsTest, TheFourAnswerQuestionEndsOnlyThroughItsButtons) {
    const std::pair<int, std::int32_t> buttons[] = {
        {4580, kAnswerYes}, {4581, kAnswerYesToAll}, {4578, kAnswerNo}, {4579, kAnswerNoToAll}};
    for (const auto& [id, expected] : buttons) {
        SCOPED_TRACE(id);
        QuestionAllRecord record;
        record.text = "beach.jpg - A file of this name exists. Replace it?";
        record.caption = "Copy";
        bool stillOpenAfterClose = false;
        std::string title;
        dialogHook = [&, id = id](wxDialog* d) {
            return Drive(d,
                         {[&] {
                              title = d->GetTitle().utf8_string();
                              if (id == 4580) Shoot(d, "question-all");
                              d->Close();  // the close box
                          },
                          [&] {
                              stillOpenAfterClose = d->IsShown();
                              wxCommandEvent click(wxEVT_BUTTON, id);
                              click.SetEventObject(d->FindWindow(id));
                              d->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
                          }},
                         wxID_CANCEL);
        };
        AskQuestionAll(record, nullptr);
        EXPECT_TRUE(stillOpenAfterClose);
        EXPECT_EQ(title, "Copy");
        EXPECT_EQ(record.answer, expected);
    }
}

}  // namespace
