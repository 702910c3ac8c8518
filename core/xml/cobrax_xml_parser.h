// Command documents: a named set of typed parameters kept as one line of XML,
//
//   <?xml version="1.0"?><command><name>NAME</name><parameters>...</parameters></command>
//
// Each parameter is a child of "parameters" whose element name is its type
// ("int", "dword", "float", "string", "byte-array", "int-array",
// "float-array", "floatingPoint-array") and whose "id" attribute is its key.
// The command element is the root when the root is named "command", else the
// root's first child of that name. Parameters keep the order in which they
// were first set; setting an id again with the same type replaces its text.
//
// Getters leave their outputs untouched when they fail. Setters do nothing and
// return false on a document without a command or "parameters" element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/xml/xml_parser.h"

// A number text as the runtime's atof reads it, with '.' whatever the process
// locale is (0 for text that is no number); none for a value that is not
// finite, which no parameter may carry.
std::optional<double> ParseParameterNumber(std::string_view text);

class COBRAXXMLParser : public qel::CXMLParser {
public:
    // Replaces the document by a new command: declaration, "command", "name"
    // (without text when no name is given) and an empty "parameters".
    bool NewCommand(std::optional<std::string_view> name);

    // The first parameter of that type and id (both compared exactly). With
    // `create`, a missing one is appended to "parameters"; null when the
    // document has no "parameters" element or the id holds a character the
    // document cannot carry in an attribute ('"' or '>').
    qel::CXMLNode* FindParam(std::string_view id, std::string_view type, bool create);
    const qel::CXMLNode* FindParam(std::string_view id, std::string_view type) const;

    bool SetIntParam(std::string_view id, std::int32_t value);              // "%d"
    bool SetDwordParam(std::string_view id, std::uint32_t value);           // "%u"
    bool SetFloatParam(std::string_view id, double value);                  // "%f"
    bool SetStringParam(std::string_view id, std::string_view text);
    // Arrays are stored as the count and each value, every one followed by a
    // single space: bytes "%u", ints "%d", doubles and floats "%g".
    bool SetByteArrayParam(std::string_view id, const std::uint8_t* bytes, std::int32_t count);
    bool SetIntArrayParam(std::string_view id, const std::int32_t* values, std::int32_t count);
    bool SetFloatArrayParam(std::string_view id, const double* values, std::int32_t count);
    bool SetFloatingPointArrayParam(std::string_view id, const float* values, std::int32_t count);

    // Decimal text as the C runtime's atoi reads it (leading blanks and a
    // sign, stops at the first other character, saturates at the int32
    // limits, 0 without digits). False when the parameter or its text is
    // missing. A "dword" reads the same way, so values above 2147483647
    // come back as 2147483647.
    bool GetIntParam(std::string_view id, std::int32_t& value) const;
    bool GetDwordParam(std::string_view id, std::int32_t& value) const;
    // Decimal text as atof reads it (0 for text that is no number); false
    // when missing or not a finite number.
    bool GetFloatParam(std::string_view id, double& value) const;
    // At most `length` characters (UTF-16 units, never splitting a code
    // point) of a "string" parameter. One without text leaves `buffer` as it
    // is and still succeeds.
    bool GetStringParam(std::string_view id, std::string& buffer, std::size_t length) const;
    // A copy of a "string" parameter's text; none when missing or empty.
    std::optional<std::string> GetStringParamCopy(std::string_view id) const;

    // Array readers: `count` gets the stored count. They fail (outputs as they
    // were, except values already read when a value turns out missing) when
    // the parameter or its count is missing or negative, when the stored
    // count exceeds the room the caller gives, or when fewer values than the
    // count follow. Values after the count are ignored. Items are separated
    // by runs of blanks.
    bool GetByteArrayParam(std::string_view id, std::uint8_t* buffer, std::int32_t& count) const;
    bool GetByteArrayParamSize(std::string_view id, std::int32_t& count) const;
    bool GetIntArrayParam(std::string_view id, std::int32_t* values, std::int32_t capacity,
                          std::int32_t& count) const;
    bool GetFloatArrayParam(std::string_view id, double* values, std::int32_t capacity, std::int32_t& count) const;
    // Floats: a value that is not finite as a float fails the read.
    bool GetFloatingPointArrayParam(std::string_view id, float* values, std::int32_t capacity,
                                    std::int32_t& count) const;

    // The "parameters" element; null when the document has none.
    const qel::CXMLNode* Parameters() const;

    // The getters' readings of one parameter element (null reads as
    // missing), for callers that find the elements themselves.
    static bool IntValue(const qel::CXMLNode* param, std::int32_t& value);
    static bool FloatValue(const qel::CXMLNode* param, double& value);
    static bool StringValue(const qel::CXMLNode* param, std::string& buffer, std::size_t length);
    // The count an array parameter declares; none when it is missing or
    // negative.
    static std::optional<std::int32_t> ArrayCount(const qel::CXMLNode* param);
    static bool IntArrayValues(const qel::CXMLNode* param, std::int32_t* values, std::int32_t capacity,
                               std::int32_t& count);
    static bool FloatArrayValues(const qel::CXMLNode* param, double* values, std::int32_t capacity,
                                 std::int32_t& count);
    static bool FloatingPointArrayValues(const qel::CXMLNode* param, float* values, std::int32_t capacity,
                                         std::int32_t& count);

private:
    const qel::CXMLNode* Command() const;
    bool SetParamText(std::string_view id, std::string_view type, std::string_view text);
};
