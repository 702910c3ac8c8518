// Catalog result codes. Every catalog operation answers one of these; 1013 is
// success inside the engine, and the request layer reports it as 513.
#pragma once

namespace cat {

inline constexpr int DB_OK = 1013;
inline constexpr int DB_OS_ERROR = 1014;
inline constexpr int DB_KIT_ERROR = 1015;
inline constexpr int DB_ALREADY_EXISTS = 1016;
inline constexpr int DB_NOT_FOUND = 1017;
inline constexpr int DB_IN_USE = 1018;
inline constexpr int DB_NO_CATALOG = 1019;
inline constexpr int DB_NOT_A_FOLDER = 1021;
inline constexpr int DB_OLDER_VERSION = 1022;
inline constexpr int DB_NEWER_VERSION = 1023;
inline constexpr int DB_TABLE_NOT_OPEN = 1024;
inline constexpr int DB_DUPLICATE_KEY = 1025;
inline constexpr int DB_NO_SUCH_FOLDER_OR_TYPE = 1026;
inline constexpr int DB_LOCKED = 1027;
inline constexpr int DB_BAD_ARGUMENT = 1030;
inline constexpr int DB_STALE_RECORD = 1031;
inline constexpr int DB_NEEDS_EXCLUSIVE = 1033;
inline constexpr int DB_NOT_UPGRADE_MODE = 1034;
inline constexpr int DB_NOT_CONNECTED = 1036;
inline constexpr int DB_CATALOG_EXISTS = 1037;
inline constexpr int DB_NO_INTERFACE = 1038;
inline constexpr int DB_NO_TAG = 1039;
inline constexpr int DB_NOT_IMPLEMENTED = 1042;
inline constexpr int DB_DATE_NOT_INDEXED = 1043;
inline constexpr int DB_OPTIMIZING = 1044;
inline constexpr int DB_FIELD_TOO_LONG = 1045;
inline constexpr int DB_NO_BACKUP_TABLE = 1046;
inline constexpr int DB_NOTHING_TO_DO = 1047;
inline constexpr int DB_BAD_BACKUP_LOCATION = 1048;
inline constexpr int DB_BAD_DOCUMENT = 1052;
inline constexpr int DB_BAD_DATETIME = 1053;
inline constexpr int DB_TABLE_CORRUPT = 1054;
inline constexpr int DB_TABLE_MISSING = 1055;
inline constexpr int DB_TABLE_HELD = 1056;
inline constexpr int DB_NO_REFERENCED_ID = 1057;
inline constexpr int DB_NO_PERSON = 1058;
inline constexpr int DB_CANCELLED = 1059;
inline constexpr int DB_READ_ONLY = 1060;
inline constexpr int DB_CONNECT_IN_USE = 1061;
inline constexpr int DB_IMPORT_REFUSED = 1062;
inline constexpr int DB_PHOTO_DISC_CATALOG = 1063;

// The request layer's answer for success.
inline constexpr int REQUEST_OK = 513;
inline int ToRequestResult(int code) { return code == DB_OK ? REQUEST_OK : code; }

// Open modes of a connection.
inline constexpr int DB_MODE_SHARED = 0;
inline constexpr int DB_MODE_READONLY = 1;
inline constexpr int DB_MODE_EXCLUSIVE = 2;
inline constexpr int DB_MODE_FILES_ONLY = 3;

// Catalog version written into new catalogs and required of opened ones.
inline constexpr int DB_MAJOR_VER = 1;
inline constexpr int DB_MINOR_VER = 18;
inline constexpr int DB_PATCH_VER = 0;

}  // namespace cat
