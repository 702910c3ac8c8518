// CSaveAsOptions: everything one Save As needs, carried from the command that
// starts it to the dialog and the save: the source (an image with its page,
// a bitmap, a raw bitmap to develop or a layered document), the metadata to
// keep, the target and its format, the encoder parameters and the switches
// that decide which questions are asked. The dialog fills the target and the
// parameters back in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/pimage/bitmap/dib.h"
#include "plugins/encode_params.h"

class Image;
class CMetadataList;
class ExifMetadata;
class CEMMultiLayerManager;
class IReplaceApproval;
class wxWindow;

class CSaveAsOptions {
public:
    CSaveAsOptions() = default;
    CSaveAsOptions(const CSaveAsOptions&) = delete;
    CSaveAsOptions& operator=(const CSaveAsOptions&) = delete;

    void* m_module = nullptr;                    // resource module of the texts (unused: one library)
    wxWindow* m_parent = nullptr;                // parent of the dialog and the message boxes
    std::shared_ptr<Image> m_sourceImage;
    CDIBPtr m_sourceDIB;                         // edited pixels when no image is given
    std::int32_t m_sourcePage = 0;
    std::int32_t m_keepColorProfile = 1;         // check box 3422
    const std::u16string* m_profileName = nullptr;  // shown in 3421; without it 3422 is hidden
    std::int32_t m_dialogCheck1 = 1;             // check box 3425
    std::int32_t m_keepMetadata = 1;             // check box 3424
    std::int32_t m_attachNote = 1;               // check box 3427
    CMetadataList* m_metadata = nullptr;         // not owned
    const ExifMetadata* m_exif = nullptr;        // not owned
    const sys::RECT* m_crop = nullptr;           // not owned
    CDIBPtr m_developSource;                     // raw bitmap to develop before saving
    std::int32_t m_isRaw = 0;
    const float* m_rawFactors = nullptr;
    const void* m_rawRenderSettings = nullptr;
    std::string m_developSettings;
    std::string m_cameraProfileName;
    std::uint32_t m_formatId = 0;
    const std::string* m_sourcePath = nullptr;
    const std::string* m_initialFolder = nullptr;
    const std::string* m_paramsKey = nullptr;    // registry subkey of the remembered parameters
    const std::string* m_paramsPrefix = nullptr;
    std::string m_targetPath;
    EncodeParams m_encodeParams;                 // owned; empty until loaded
    // Help on a control of the dialog: (control window, 12, help-id table).
    std::function<void(wxWindow*, int, const int*)> m_helpCallback;
    const std::u16string* m_dialogTitle = nullptr;  // string 3412 without one
    std::int32_t m_deepOutput = 1;               // decode with 16 bits a channel
    std::int32_t m_layerPageOption = 0;          // check box 3428
    std::int32_t m_mode = 1;                     // 0 dialog, 1 direct when known, 2 without dialog or questions
    std::int32_t m_decodeKind = 2;
    std::int32_t m_offerDng = 0;
    std::int32_t m_offerLayered = 0;
    IReplaceApproval* m_replaceApproval = nullptr;
    std::int32_t m_refuseSourceTarget = 0;
    std::int32_t m_approvalValue = 0;
    std::int32_t m_showProgress = 1;
    std::int32_t m_sourceAsReplace = 0;
    std::int32_t m_sourceFlag = 0;
    std::string m_noteText;
    std::uint32_t m_sourceFormatId = 0;
    std::int32_t m_warnColorProfile = 1;
    std::int32_t m_warnAudio = 1;
    std::int32_t m_showErrors = 1;
    std::int32_t m_offerKeepMetadata = 1;
    std::int32_t m_offerCheck1 = 1;
    std::int32_t m_noMergeOption = 1;
    std::int32_t m_keep64ForLayered = 0;
    std::shared_ptr<CEMMultiLayerManager> m_document;  // drawn into the output when no image or bitmap is given
    std::shared_ptr<CEMMultiLayerManager> m_layers;    // the layered document whose layers are saved
    std::string m_rootText1, m_rootText2;
};
