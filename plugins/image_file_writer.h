// CImageFileWriter: saves one or more pages to one file through an encoder
// plug-in. It finds the encoder of the format, converts each page to the
// pixel format nearest its own among those the encoder accepts, hands over
// the page's metadata, and writes into a temporary file ("QEL....tmp") beside
// the target that replaces the target in one step only when everything
// succeeded: a failed or cancelled save leaves an existing file as it was and
// never a partial new one. Pages of an existing file that are not rewritten
// are copied over from it.
//
// Beside the writer: one-call encoding of a bitmap to a file or a memory
// buffer, and the list of formats the encoders write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/bitmap/dib_convert.h"
#include "platform/plugins/abi/encoder_abi.h"

class IE_PlugIn;
class Image;

// Result codes.
inline constexpr std::int32_t kWriterNoEncoder = -1;      // no encoder, a refused plug-in, a bitmap not made
inline constexpr std::int32_t kWriterOnePageOnly = -2;    // a second page for an encoder without pages
inline constexpr std::int32_t kWriterSourceFailed = -4;   // the old target or a source page cannot be read
inline constexpr std::int32_t kWriterEncoderFailed = -5;  // the encoder failed (GetLastResult has its code)
inline constexpr std::int32_t kWriterWrongState = -6;
inline constexpr std::int32_t kWriterMissingArgument = -7;
inline constexpr std::int32_t kWriterNotWritten = -8;     // no pixel format, conversion failed, aborted, not replaced

// Asked before an existing target is replaced and told afterwards.
class IReplaceApproval {
public:
    virtual ~IReplaceApproval() = default;
    virtual bool ApproveReplace(const std::string& target, std::int32_t value1, std::int32_t value2, bool flag) = 0;
    virtual void FileReplaced(const std::string& target, bool flag, const std::string* note) = 0;
};

class CImageFileWriter {
public:
    CImageFileWriter();
    ~CImageFileWriter();  // a file not finished is thrown away
    CImageFileWriter(const CImageFileWriter&) = delete;
    CImageFileWriter& operator=(const CImageFileWriter&) = delete;

    std::int32_t Open(std::uint32_t formatId, const std::string& path);
    // Writes the current page of `image` as output page `index` (its
    // metadata goes along); pages of an existing target before it are copied.
    std::int32_t WritePage(int index, int count, Image* image, const void* params, ProgressProc progress,
                           void* data);
    std::int32_t WritePageDIB(int index, int count, const apl::IEP_PageInfoW* page, const void* params,
                              ProgressProc progress, void* data);
    std::int32_t EncodePage(const apl::IEP_PageInfoW* page, const void* params, ProgressProc progress, void* data);
    std::int32_t CopyNextSourcePage(ProgressProc progress, void* data);
    std::int32_t Finish(ProgressProc progress, void* data, bool abort, IReplaceApproval* approval = nullptr,
                        std::int32_t value1 = 0, std::int32_t value2 = 0, bool flag = false,
                        const std::string* note = nullptr);

    std::int32_t GetLastResult() const { return m_lastResult; }
    IE_PlugIn* GetEncoder() const { return m_encoder; }
    int GetFormatIndex() const { return m_formatIndex; }
    bool IsOpen() const { return !m_targetPath.empty(); }
    const std::string& GetTempPath() const { return m_tempPath; }

private:
    void DiscardTemp();

    IE_PlugIn* m_encoder = nullptr;
    std::int32_t m_formatIndex = -1;
    std::int32_t m_lastResult = 0;
    apl::EncodeHandle m_encodeHandle = nullptr;
    std::uint32_t m_formatId = 0;
    std::u16string m_targetWide;  // the path the encoder writes (the temporary file)
    apl::EncodeTarget m_target{};
    apl::EncodeOptions m_encodeOptions{0, 1};
    std::int32_t m_pagesWritten = 0;
    std::int32_t m_pagesEncoded = 0;
    std::int32_t m_newFile = 1;
    std::string m_targetPath;
    std::string m_tempPath;
    std::shared_ptr<Image> m_oldImage;
};

// A zeroed page record ready to be filled.
std::shared_ptr<apl::IEP_PageInfoW> MakeSharedPageInfo();

// Bitmaps made while saving come in one block (the encoders read whole rows
// in order): the factory's strips are off for the scope's life.
class StripsOffScope {
public:
    StripsOffScope();
    ~StripsOffScope();
    StripsOffScope(const StripsOffScope&) = delete;
    StripsOffScope& operator=(const StripsOffScope&) = delete;

private:
    std::int32_t m_saved;
};

std::int32_t EncodeDIBToFile(const CDIBPtr& bitmap, std::uint32_t formatId, const void* params,
                             const std::string& path, ProgressProc progress, void* data);
std::int32_t EncodeBitsToFile(const BITMAPINFOHEADER* header, const std::uint8_t* bits, std::uint32_t formatId,
                              const void* params, const std::string& path, ProgressProc progress, void* data,
                              std::int64_t stride);
// Into the caller's buffer of `*size` bytes; `*size` receives the bytes
// written, or the bytes needed when the encoder answers that it is too small.
std::int32_t EncodeDIBToBuffer(const CDIBPtr& bitmap, std::uint32_t formatId, const void* params,
                               std::uint8_t* buffer, std::uint32_t* size, ProgressProc progress, void* data);
// The formats the enabled encoders write (the first encoder listing a format
// wins; the DNG encoder is left out; the layered format only when asked for).
void GetEncoderFormats(std::vector<const apl::IEP_FormatInfoS*>* out, int includeLayered);
