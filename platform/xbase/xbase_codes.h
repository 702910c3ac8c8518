// Answers, settings and type letters of the xBase engine.
#pragma once

#include <cstdint>

namespace xbase {

// Answers. 0 is success (and, for a seek, an exact find); positive answers
// describe where a move or seek ended; negative answers are errors whose code
// and text stay in the context until cleared.
inline constexpr int r4success = 0;
inline constexpr int r4after = 2;
inline constexpr int r4eof = 3;
inline constexpr int r4bof = 4;
inline constexpr int r4unique = 20;         // a unique tag refused a duplicate key
inline constexpr int r4uniqueContinue = 25; // unique tag that silently keeps the first key
inline constexpr int r4locked = 50;         // locked elsewhere
inline constexpr int r4noOpen = 70;         // the table (or one of its files) could not be opened
inline constexpr int r4noTag = 80;          // no tag selected / tag not found

// Relation settings.
inline constexpr int relate4blank = 105;
inline constexpr int relate4skipRec = 106;
inline constexpr int relate4terminate = 107;
inline constexpr int relate4exact = 108;
inline constexpr int relate4scan = 109;
inline constexpr int relate4approx = 110;

// Field attributes of a create description.
inline constexpr int r4autoIncrement = 195;
inline constexpr int r4autoTimestamp = 200;

// Errors (negative).
inline constexpr int e4close = -10;
inline constexpr int e4create = -20;
inline constexpr int e4len = -30;
inline constexpr int e4open = -60;
inline constexpr int e4read = -70;
inline constexpr int e4remove = -80;
inline constexpr int e4seek = -90;
inline constexpr int e4write = -100;
inline constexpr int e4data = -200;      // bad data-file header
inline constexpr int e4fieldName = -210;
inline constexpr int e4fieldType = -220;
inline constexpr int e4index = -310;     // damaged or unreadable index file
inline constexpr int e4lock = -290;      // write of a record that is not locked (lock enforcement)
inline constexpr int e4memo = -330;      // damaged memo file or block
inline constexpr int e4entry = -340;
inline constexpr int e4tagName = -370;
inline constexpr int e4unique = -340 - 1;
inline constexpr int e4expr = -400;      // expression could not be parsed or evaluated
inline constexpr int e4parm = -910;      // bad argument
inline constexpr int e4info = -930;      // bad create description
inline constexpr int e4struct = -940;    // table is not open / wrong state
inline constexpr int e4exclusive = -960; // the operation needs the table locked or open exclusively

// Access modes.
inline constexpr int OPEN4DENY_NONE = 0;
inline constexpr int OPEN4DENY_WRITE = 1;
inline constexpr int OPEN4DENY_RW = 2;

inline constexpr int WAIT4EVER = -1;

// Optimisation values.
inline constexpr int OPT4EXCLUSIVE = -1; // default: optimised only while opened exclusively
inline constexpr int OPT4OFF = 0;
inline constexpr int OPT4ALL = 1;

// Index order.
inline constexpr int r4descending = 1;

}  // namespace xbase
