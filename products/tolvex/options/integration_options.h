// The settings groups that tie the program to things outside it:
//   CTolvexSyncOptions  the sync server's name, the folder that receives
//                       synchronised files and whether the folder tree shows it;
//   CGlimraOptions      the sibling viewer's settings, under its own key
//                       "Software\QEL Systems\Glimra";
//   CMsShellOptions     which groups of office documents the program opens
//                       itself through the shell document decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "products/tolvex/options/options_template.h"

inline constexpr const char* kGlimraKeyPath = "Software\\QEL Systems\\Glimra";

class CTolvexSyncOptions : public COptionsTemplate {
public:
    explicit CTolvexSyncOptions(std::string keyPath);
    ~CTolvexSyncOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override {}

    // The root folder as the shell stores it: the item list's bytes with
    // their 2-byte terminator; empty for no root folder.
    std::vector<std::uint8_t> RootFolder;
    std::string ServerName;
    int ShowRootOnFolderTree = 1;
};

class CGlimraOptions : public COptionsTemplate {
public:
    explicit CGlimraOptions(std::string keyPath = kGlimraKeyPath);

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    int Enable = 1;
    int ThumbEnable = 1;
    int ThumbMode = 0;
    int ThumbSize = 1;
    int ShowInfo = 1;
    int ThumbOriginal = 0;
};

// A file type the shell document decoder reports; all but the extension is
// kept as the decoder gave it.
struct MsShellFileType {
    std::uint8_t data[16] = {};
    std::string text;
    std::string extension;  // with its dot
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

struct MsShellExtension {
    std::string extension;
    int handled = 0;  // the decoder reports it
};

struct MsShellDocumentGroup {
    std::string name;
    std::vector<MsShellExtension> extensions;
    int state = 0;  // 1: the program opens these documents itself
    int bit = 0;
};

// The decoder's settings block as it hands it out.
struct MsShellSettingsEntry {
    std::uint8_t data[16];
    const char16_t* text;
    const char16_t* extension;
    std::int32_t value1;
    std::int32_t value2;
};
static_assert(sizeof(MsShellSettingsEntry) == 40);
struct MsShellSettingsBlock {
    std::int32_t count;
    const MsShellSettingsEntry* entries;
};

class CMsShellOptions : public COptionsTemplate {
public:
    static constexpr int kAllGroups = 63;
    static constexpr const char* kDecoderFile = "ID_MsShell.apl";

    // Asks the shell document decoder for its file types, loads the flags
    // and works out each document group's state (only here: a later Load or
    // SetDefaults leaves the states alone).
    explicit CMsShellOptions(std::string keyPath);
    ~CMsShellOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override { FileTypeFlags = kAllGroups; }

    // The group state of a document with this extension (exact comparison
    // among the handled extensions); -1 when no group handles it.
    int StateForExtension(const std::string& extension) const;

    // Replaces the file types by the block's entries (texts copied).
    void SetFileTypes(const MsShellSettingsBlock& block);
    // The document groups' handled switches and states from the file types
    // and the flags.
    void ComputeStates();

    int FileTypeFlags = kAllGroups;
    std::vector<MsShellFileType> FileTypes;
    std::vector<MsShellDocumentGroup> DocumentGroups;

private:
    void QueryDecoder();
};
