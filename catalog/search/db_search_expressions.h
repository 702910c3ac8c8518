// The texts of a search: query phrases written as xBase expressions over a
// field's column, string literals that no value can break out of, the value
// lists of phrases, date ranges, file masks and whole-word tests.
//
// Phrase values come from the user: every text value reaches an expression
// only as a string literal (MakeXBaseStringLiteral), every number only after
// it was read as a number, so a value can never change what an expression
// does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/engine/db_record_classes.h"
#include "catalog/engine/db_records.h"
#include "catalog/engine/db_timestamp.h"

namespace cat {

// The separator of the values of one phrase.
inline constexpr char kPhraseValueSeparator = '\x04';

// 1 + the number of separators (1 for an empty text).
int PhraseValueCount(const std::string& text);
// Value i (from 1): the i-th non-empty piece; empty past the pieces.
std::string PhraseValue(const std::string& text, int i);

// An xBase string literal of the text: a double quote closes the literal,
// is added as '"' and a new literal opens. NUL characters, which would cut
// the expression short, are left out.
std::string MakeXBaseStringLiteral(const std::string& text);

// A number as phrases give them: an optional sign, digits and an optional
// decimal part, or two such numbers joined by a slash. out is the text to
// write (a leading "+" dropped).
bool ReadPhraseNumber(const std::string& text, std::string& out);

// The expressions of one phrase over the field's column; prefix is empty for
// a column of the Asset table, else the field-set table's alias and "->".
// 1013, or 1040 for an operator or values the field's kind does not take.
int BuildBooleanExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                     const std::string& prefix);
int BuildNumberExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                    const std::string& prefix);
int BuildStringExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                    const std::string& prefix);
int BuildMemoExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                  const std::string& prefix);
// now: the current local time (FILETIME of the wall clock), which a moving
// range ends at.
int BuildDateExpr(const CDBQueryPhraseRec& phrase, const CDBFieldSetFieldRec& field, std::string& out,
                  const std::string& prefix, CDBTimestamp now);

// "(c >= DATETIME(...) .AND. c <= DATETIME(...))" and its one-sided forms;
// without noConversion the times are local and are turned into UTC first.
void FormatDateRangeExpr(const std::string& column, CDBTimestamp start, CDBTimestamp end, std::string& out,
                         bool noConversion);

// File masks: tokens separated by blanks and semicolons, a token after a
// double quote running to the next one. Null gives no tokens.
void SplitFileMask(const char* mask, std::vector<std::string>& tokens, bool lowerCase);
// 1 when the name matches a token (no tokens: every name): a token without
// '*' is looked for anywhere in the name.
int MatchFileMask(const std::vector<std::string>& tokens, const std::string& name);
// '*', '?' and [sets] ("[a-c]", "[!x]"), letter case ignored.
bool WildcardSetMatch(const std::string& pattern, const std::string& name);

// 1 when the text split at blanks and tabs holds a word equal to the word,
// letter case ignored.
int HasWord(const std::string& text, const std::string& word);

}  // namespace cat
