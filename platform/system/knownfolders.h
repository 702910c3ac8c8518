// Known folders: where the Windows folders are on a Linux desktop.
//
//   folder            override                 then                 default
//   RoamingAppData    TOLVEX_ROAMINGAPPDATA_DIR $XDG_DATA_HOME      ~/.local/share
//   LocalAppData      TOLVEX_LOCALAPPDATA_DIR  $XDG_STATE_HOME      ~/.local/state
//   Cache             TOLVEX_CACHE_DIR         $XDG_CACHE_HOME      ~/.cache
//   ProgramData       TOLVEX_PROGRAMDATA_DIR   first of $XDG_DATA_DIRS  /usr/local/share
//   Profile           TOLVEX_PROFILE_DIR       $HOME                (the passwd entry)
//   Documents         TOLVEX_DOCUMENTS_DIR     $XDG_DOCUMENTS_DIR, user-dirs.dirs   ~/Documents
//   Pictures          TOLVEX_PICTURES_DIR      $XDG_PICTURES_DIR, user-dirs.dirs    ~/Pictures
//   Desktop           TOLVEX_DESKTOP_DIR       $XDG_DESKTOP_DIR, user-dirs.dirs     ~/Desktop
//   Music             TOLVEX_MUSIC_DIR         $XDG_MUSIC_DIR, user-dirs.dirs       ~/Music
//   Videos            TOLVEX_VIDEOS_DIR        $XDG_VIDEOS_DIR, user-dirs.dirs      ~/Videos
//   Downloads         TOLVEX_DOWNLOADS_DIR     $XDG_DOWNLOAD_DIR, user-dirs.dirs    ~/Downloads
//   ProgramFiles      TOLVEX_PROGRAMFILES_DIR  <the program folder>/../lib
//   (the common program-files folder is the same folder)
//   Program           TOLVEX_PROGRAM_DIR       the folder of the running executable
//   Temp              TOLVEX_TEMP_DIR          $TMPDIR              /tmp
//
// user-dirs.dirs is read from $XDG_CONFIG_HOME (~/.config): lines such as
// XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path in quotes. The XDG
// variables count only when they hold an absolute path, as the XDG rules say.
// Paths come back without a trailing '/'.
#pragma once

#include <filesystem>

#include "platform/system/wintypes.h"

namespace sys {

enum class KnownFolder {
    RoamingAppData,
    LocalAppData,
    Cache,
    ProgramData,
    Profile,
    Documents,
    Pictures,
    Desktop,
    Music,
    Videos,
    Downloads,
    ProgramFiles,
    Program,
    Temp,
};

// The KNOWNFOLDERID names the callers use.
inline constexpr KnownFolder FOLDERID_RoamingAppData = KnownFolder::RoamingAppData;
inline constexpr KnownFolder FOLDERID_LocalAppData = KnownFolder::LocalAppData;
inline constexpr KnownFolder FOLDERID_ProgramData = KnownFolder::ProgramData;
inline constexpr KnownFolder FOLDERID_Profile = KnownFolder::Profile;
inline constexpr KnownFolder FOLDERID_Documents = KnownFolder::Documents;
inline constexpr KnownFolder FOLDERID_Pictures = KnownFolder::Pictures;
inline constexpr KnownFolder FOLDERID_Desktop = KnownFolder::Desktop;
inline constexpr KnownFolder FOLDERID_Music = KnownFolder::Music;
inline constexpr KnownFolder FOLDERID_Videos = KnownFolder::Videos;
inline constexpr KnownFolder FOLDERID_Downloads = KnownFolder::Downloads;
inline constexpr KnownFolder FOLDERID_ProgramFiles = KnownFolder::ProgramFiles;
inline constexpr KnownFolder FOLDERID_ProgramFilesCommon = KnownFolder::ProgramFiles;
// The Pictures library is the Pictures folder.
inline constexpr KnownFolder FOLDERID_PicturesLibrary = KnownFolder::Pictures;

// The older CSIDL numbers for SHGetFolderPath.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYMUSIC = 0x000d;
inline constexpr int CSIDL_MYVIDEO = 0x000e;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_DRIVES = 0x0011;  // virtual: no path
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002b;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr int CSIDL_FLAG_MASK = 0xFF00;

inline constexpr DWORD KF_FLAG_DEFAULT = 0x00000000;
inline constexpr DWORD KF_FLAG_CREATE = 0x00008000;
inline constexpr DWORD KF_FLAG_DONT_VERIFY = 0x00004000;

// The folder's path (whether or not it exists). With KF_FLAG_CREATE the
// folder and its parents are made: a failure gives HRESULT_FROM_WIN32 of the
// error. E_INVALIDARG for an unknown id or a null out pointer. `token` is
// unused (always the current user).
HRESULT SHGetKnownFolderPath(KnownFolder id, DWORD flags, HANDLE token, std::filesystem::path* path);
// The same without flags.
std::filesystem::path GetKnownFolderPath(KnownFolder id);

// SHGetFolderPath: the folder of a CSIDL number (CSIDL_FLAG_CREATE makes
// it). E_INVALIDARG for virtual folders (CSIDL_DRIVES) and unknown numbers.
// `window`, `token` and `flags` (current or default path) are unused.
HRESULT SHGetFolderPath(void* window, int csidl, HANDLE token, DWORD flags, std::filesystem::path* path);

// The temporary-files folder (Temp above). The running executable's path is
// GetModuleFileName(nullptr) from platform/system/dynlib.
std::filesystem::path GetTempPath();

}  // namespace sys
