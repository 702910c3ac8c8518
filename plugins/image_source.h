// Image sources: the bytes of one image handed to the decoder plug-ins. A
// source makes its bytes available at Open, reports its name, and answers the
// decoders' requests for more bytes through EnsureSourceBytes; the data
// pointer never moves after Open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class ImageSource {
public:
    virtual ~ImageSource();
    // 1 on success, 0 on failure.
    virtual int Open();
    virtual int IsLittleEndian();
    // 1 when at least `count` bytes are valid at m_data, 0 when the source ends before.
    virtual int EnsureBytes(unsigned count);
    virtual void Close();
    // The source's name; `notAFile` is set to 1 when the source is not a file
    // on disk (and left alone by sources without a name).
    virtual const char16_t* GetName(std::int32_t* notAFile);
    virtual void SetName(const char16_t* name);
    // Non-zero when the decoder is to be found by the name's extension.
    virtual int IdentifyByName();
    virtual const char16_t* GetDisplayName();

    const std::uint8_t* m_data = nullptr;
    std::int32_t m_size = 0;
    std::int32_t m_available = 0;
};

// The call-back handed to decoders in the source descriptor.
extern "C" int EnsureSourceBytes(void* context, unsigned count, std::int32_t* available, void* reserved);

// A file on disk, mapped read-only into memory.
class FileImageSource : public ImageSource {
public:
    // `size` 0 means up to the end of the file.
    FileImageSource(const std::string& path, std::int32_t offset = 0, std::int32_t size = 0);
    ~FileImageSource() override;
    int Open() override;
    int IsLittleEndian() override { return m_littleEndian; }
    void Close() override;
    const char16_t* GetName(std::int32_t* notAFile) override;
    void SetName(const char16_t* name) override;

private:
    std::u16string m_path;
    int m_file = -1;
    void* m_mapping = nullptr;
    std::size_t m_mappingLength = 0;
    std::int32_t m_offset = 0;
    std::int32_t m_requestedSize = 0;
    int m_littleEndian = 1;
};

// A block of bytes already in memory.
class MemoryImageSource : public ImageSource {
public:
    // With `ownsData` the block (new[]) is freed with the source.
    MemoryImageSource(const std::u16string& name, const std::uint8_t* data, std::int32_t size, bool ownsData,
                      bool identifyByName);
    ~MemoryImageSource() override;
    const char16_t* GetName(std::int32_t* notAFile) override;
    int IdentifyByName() override { return m_identifyByName; }

private:
    std::u16string m_name;
    int m_ownsData;
    int m_identifyByName;
};

// A raw-data resource of a module. A module's resources live in its resource
// library folder: the raw-data resource with the integer id 101 is the file
// "custom/RCDATA/101.<any extension>" below the module's folder, a named
// resource the file whose name without extension equals the name (compared
// without regard to case). The bytes are read once per file and kept for the
// life of the process, as a loaded module keeps its resources.
class ResourceImageSource : public ImageSource {
public:
    using Module = std::filesystem::path;
    ResourceImageSource(const std::u16string& name, const Module& module, std::uint16_t resourceId);
    ResourceImageSource(const std::u16string& name, const Module& module, const std::string& resourceName);
    ~ResourceImageSource() override;
    int Open() override;
    void Close() override;
    const char16_t* GetName(std::int32_t* notAFile) override;

private:
    Module m_module;
    std::string m_resourceName;
    std::u16string m_name;
};
