// Free functions the entry model and its neighbours share: names that the
// file system cannot take, free numbered file names, library files, file
// times to the millisecond, shrinking a bitmap into a box and the archive
// password call-backs.
#pragma once

#include <cstdint>
#include <string>

#include "common/pimage/bitmap/dib_ptr.h"
#include "platform/system/wintypes.h"

class CDataManager;

// Whether the name cannot be kept as it is: it holds one of * ? " < > | or
// bytes that are not UTF-8 (the program's text). An empty name gives false.
bool IsNameNotRepresentable(const std::string& name);

// The first free name of the form "stem<sep><n><ext>" for `path`: the path
// itself when nothing exists there, else "a.jpg" -> "a_2.jpg" -> "a_3.jpg";
// a separator of 0 means '_'. Paths are never cut. Without a data manager
// `result` is left as it is.
void MakeNumberedFileName(const std::string& path, std::string& result, char separator, CDataManager* dataManager);

// Linux has no library files: the extension test stays, for paths that
// come from elsewhere.
bool IsLibraryFile(const char* path);

// Whether the two times fall in the same whole millisecond.
bool IsSameFileTimeMs(const sys::FILETIME& a, const sys::FILETIME& b);

// Shrinks `source` to fit the box (width in the low 32 bits of `box`, height
// in the high ones; the square side when useSquare is set). A bitmap smaller
// than the box is copied, never enlarged. False, `result` untouched, for an
// empty source or a failed resize.
bool FitDIBIntoBox(const CDIBPtr& source, std::uint64_t box, int squareSide, int useSquare, CDIBPtr& result);

// The password call-backs handed to archive plug-ins: 0 with a password in
// the buffer, -9 when none is known, -13 for a request they do not serve.
int ArchivePasswordCallback(int archiveIndex, int flags, const char* fileName, int capacity, char* buffer);
int NoArchivePasswordCallback(int archiveIndex, int flags, const char* fileName, int capacity, char* buffer);
