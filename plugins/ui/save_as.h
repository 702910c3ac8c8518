// Save As: one image saved under a new name or format. The caller fills a
// CSaveAsOptions; the flow chooses the target (the file dialog with the
// program's own options panel, or silently from the path), warns about what
// the chosen format cannot keep, prepares the bitmap to write (decoding,
// converting, cropping), writes it page by page through a CImageFileWriter
// and remembers the format last used for raw sources. Also the question with
// four answers (yes, yes to all, no, no to all) other parts of the program ask.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "metadata/model/metadata_item.h"
#include "plugins/save_as_options.h"

class Image;
class SaveProgressWindow;
class wxWindow;

// Capability bits of a target format's record.
inline constexpr std::uint32_t kFormatHasOptions = 0x1;
inline constexpr std::uint32_t kFormatMultiPage = 0x2;
inline constexpr std::uint32_t kFormatWantsRawRender = 0x400;
inline constexpr std::uint32_t kFormatKeepsLayers = 0x800;
inline constexpr std::uint32_t kFormatPremultiply = 0x1000;

// The work of one RunSaveAsDialog around its options.
class SaveAsJob {
public:
    // In mode 2 the questions, the progress window and the messages are off.
    explicit SaveAsJob(CSaveAsOptions& options);
    ~SaveAsJob();
    SaveAsJob(const SaveAsJob&) = delete;
    SaveAsJob& operator=(const SaveAsJob&) = delete;

    CSaveAsOptions* m_options;
    std::string m_fileTitle;
    std::unique_ptr<SaveProgressWindow> m_progress;
    // What the source holds and the target keeps (the loss checks).
    bool m_hasAudio = false, m_keepsAudio = false;
    bool m_hasProfile = false, m_keepsProfile = false;
    // The target format's capabilities.
    bool m_multiPage = false, m_wantsRawRender = false, m_keepsLayers = false, m_premultiply = false;
    bool m_pageTextKind = false;
    MetadataListPtr m_metadata;
    CDIBPtr m_output;
    std::shared_ptr<Image> m_image;  // the working image
    bool m_ownsImage = false;
    std::u16string m_developSettings;
    std::int32_t m_pageNumber = 0;
};

// The whole flow; true when the file was written.
bool RunSaveAsDialog(CSaveAsOptions& options);
bool ChooseSaveTarget(SaveAsJob& job);
bool CheckSaveLosses(SaveAsJob& job);
bool PrepareSaveImage(SaveAsJob& job);
bool WriteSaveAsFile(SaveAsJob& job);
// Closes the progress window and shows the error when asked; the save is
// abandoned: the caller returns false at once, and its writer, destroyed,
// throws the unfinished file away.
bool FailSave(SaveAsJob& job);

// The answers of the four-answer question.
inline constexpr std::int32_t kAnswerYes = 0;
inline constexpr std::int32_t kAnswerYesToAll = 1;
inline constexpr std::int32_t kAnswerNo = 2;
inline constexpr std::int32_t kAnswerNoToAll = 3;

struct QuestionAllRecord {
    std::int32_t answer = kAnswerNo;
    std::string text;     // at most 256 characters are shown
    std::string caption;  // at most 80
};
// Modal over `owner`; only the four buttons end it. The answer is left in
// the record.
void AskQuestionAll(QuestionAllRecord& record, wxWindow* owner);

// The file dialog's filter list as pairs of description and extension
// (lower case, without the dot), in the order the dialog shows them.
struct SaveFilterEntry {
    std::string description;
    std::string extension;
};
std::vector<SaveFilterEntry> ParseSaveFilter(const std::u16string& list);
