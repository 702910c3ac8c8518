#include "core/xml/cobrax_xml_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/system/text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Numbers read and written with '.' whatever the process locale is: the
// documents travel between machines.
std::int32_t ParseInt32(std::string_view t) { return sys::Atoi(t); }

std::optional<double> ParseDouble(const std::string& t) { return ParseParameterNumber(t); }

// Walks the text of an array parameter: the count first, then one value per
// call of Next.
class ArrayText {
public:
    explicit ArrayText(const std::string& text) : text_(text) {}

    std::optional<std::string> Next() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return text_.substr(start, pos_ - start);
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

// The stored count of an array parameter; none when the parameter, its text
// or its count is missing, or the count is negative.
std::optional<std::int32_t> StoredCount(const qel::CXMLNode* param) {
    if (!param || !param->HasText()) return std::nullopt;
    ArrayText items(param->GetText());
    const std::optional<std::string> first = items.Next();
    if (!first) return std::nullopt;
    const std::int32_t n = ParseInt32(*first);
    if (n < 0) return std::nullopt;
    return n;
}

// Reads the count and then the values into values[0..count) through
// `store` (which may refuse a value); false when the count is missing,
// negative or above `capacity`, or a value is missing or refused.
template <class Store>
bool ReadArray(const qel::CXMLNode* param, std::int32_t capacity, std::int32_t& count, Store&& store) {
    const std::optional<std::int32_t> n = StoredCount(param);
    if (!n || *n > capacity) return false;
    ArrayText items(param->GetText());
    items.Next();  // the count
    for (std::int32_t i = 0; i < *n; ++i) {
        const std::optional<std::string> item = items.Next();
        if (!item || !store(static_cast<std::size_t>(i), *item)) return false;
    }
    count = *n;
    return true;
}

template <class T, class Format>
std::string ArrayToText(const T* values, std::int32_t count, Format&& format) {
    std::string text = std::to_string(count) + ' ';
    for (std::int32_t i = 0; i < count; ++i) {
        text += format(values[i]);
        text += ' ';
    }
    return text;
}

std::string Printf(const char* format, double v) { return sys::Format(format, v); }

}  // namespace

std::optional<double> ParseParameterNumber(std::string_view text) {
    std::size_t used = 0;
    const double v = sys::Strtod(text, &used);
    if (used == 0) return 0.0;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

const qel::CXMLNode* COBRAXXMLParser::Command() const {
    const qel::CXMLNode* root = GetRoot();
    if (!root) return nullptr;
    if (root->HasName() && root->GetName() == "command") return root;
    return root->FindChild("command");
}

const qel::CXMLNode* COBRAXXMLParser::Parameters() const {
    const qel::CXMLNode* command = Command();
    return command ? command->FindChild("parameters") : nullptr;
}

bool COBRAXXMLParser::NewCommand(std::optional<std::string_view> name) {
    auto root = std::make_unique<qel::CXMLNode>("xml");
    root->SetDeclaration(true);
    root->AppendAttribute("version", "1.0");
    qel::CXMLNode* command = root->AppendChild(std::make_unique<qel::CXMLNode>("command"));
    qel::CXMLNode* nameNode = command->AppendChild(std::make_unique<qel::CXMLNode>("name"));
    if (name) nameNode->SetText(*name);
    command->AppendChild(std::make_unique<qel::CXMLNode>("parameters"));
    SetRoot(root.release());
    return true;
}

const qel::CXMLNode* COBRAXXMLParser::FindParam(std::string_view id, std::string_view type) const {
    const qel::CXMLNode* parameters = Parameters();
    if (!parameters) return nullptr;
    for (std::size_t i = 0; i < parameters->ChildCount(); ++i) {
        const qel::CXMLNode* c = parameters->ChildAt(i);
        if (!c->HasName() || c->GetName() != type) continue;
        const qel::CXMLAttribute* a = c->FindAttribute("id");
        if (a && a->GetValue() == id) return c;
    }
    return nullptr;
}

qel::CXMLNode* COBRAXXMLParser::FindParam(std::string_view id, std::string_view type, bool create) {
    // The tree is owned by this document, so handing out a writable node is
    // sound.
    if (auto* found = const_cast<qel::CXMLNode*>(std::as_const(*this).FindParam(id, type))) return found;
    auto* parameters = const_cast<qel::CXMLNode*>(Parameters());
    if (!create || !parameters) return nullptr;
    // Attribute values are written between double quotes as they stand and
    // a tag ends at the first '>': an id holding either could not be read
    // back, and would break the whole document, so it is refused.
    if (id.find_first_of("\">") != std::string_view::npos) return nullptr;
    auto param = std::make_unique<qel::CXMLNode>(type);
    param->AppendAttribute("id", std::string(id));
    return parameters->AppendChild(std::move(param));
}

bool COBRAXXMLParser::SetParamText(std::string_view id, std::string_view type, std::string_view text) {
    qel::CXMLNode* param = FindParam(id, type, true);
    if (!param) return false;
    param->SetText(text);
    return true;
}

bool COBRAXXMLParser::SetIntParam(std::string_view id, std::int32_t value) {
    return SetParamText(id, "int", std::to_string(value));
}

bool COBRAXXMLParser::SetDwordParam(std::string_view id, std::uint32_t value) {
    return SetParamText(id, "dword", std::to_string(value));
}

bool COBRAXXMLParser::SetFloatParam(std::string_view id, double value) {
    return SetParamText(id, "float", Printf("%f", value));
}

bool COBRAXXMLParser::SetStringParam(std::string_view id, std::string_view text) {
    return SetParamText(id, "string", text);
}

bool COBRAXXMLParser::SetByteArrayParam(std::string_view id, const std::uint8_t* bytes, std::int32_t count) {
    if (count < 0 || (count > 0 && !bytes)) return false;
    return SetParamText(id, "byte-array",
                        ArrayToText(bytes, count, [](std::uint8_t b) { return std::to_string(unsigned{b}); }));
}

bool COBRAXXMLParser::SetIntArrayParam(std::string_view id, const std::int32_t* values, std::int32_t count) {
    if (count < 0 || (count > 0 && !values)) return false;
    return SetParamText(id, "int-array", ArrayToText(values, count, [](std::int32_t v) { return std::to_string(v); }));
}

bool COBRAXXMLParser::SetFloatArrayParam(std::string_view id, const double* values, std::int32_t count) {
    if (count < 0 || (count > 0 && !values)) return false;
    return SetParamText(id, "float-array", ArrayToText(values, count, [](double v) { return Printf("%g", v); }));
}

bool COBRAXXMLParser::SetFloatingPointArrayParam(std::string_view id, const float* values, std::int32_t count) {
    if (count < 0 || (count > 0 && !values)) return false;
    return SetParamText(id, "floatingPoint-array",
                        ArrayToText(values, count, [](float v) { return Printf("%g", static_cast<double>(v)); }));
}

bool COBRAXXMLParser::IntValue(const qel::CXMLNode* p, std::int32_t& value) {
    if (!p || !p->HasText()) return false;
    value = ParseInt32(p->GetText());
    return true;
}

bool COBRAXXMLParser::FloatValue(const qel::CXMLNode* p, double& value) {
    if (!p || !p->HasText()) return false;
    const std::optional<double> v = ParseDouble(p->GetText());
    if (!v) return false;
    value = *v;
    return true;
}

bool COBRAXXMLParser::StringValue(const qel::CXMLNode* p, std::string& buffer, std::size_t length) {
    if (!p) return false;
    if (!p->HasText()) return true;
    buffer = sys::TruncateUtf16(p->GetText(), length);
    return true;
}

std::optional<std::int32_t> COBRAXXMLParser::ArrayCount(const qel::CXMLNode* param) { return StoredCount(param); }

bool COBRAXXMLParser::GetIntParam(std::string_view id, std::int32_t& value) const {
    return IntValue(FindParam(id, "int"), value);
}

bool COBRAXXMLParser::GetDwordParam(std::string_view id, std::int32_t& value) const {
    return IntValue(FindParam(id, "dword"), value);
}

bool COBRAXXMLParser::GetFloatParam(std::string_view id, double& value) const {
    return FloatValue(FindParam(id, "float"), value);
}

bool COBRAXXMLParser::GetStringParam(std::string_view id, std::string& buffer, std::size_t length) const {
    return StringValue(FindParam(id, "string"), buffer, length);
}

std::optional<std::string> COBRAXXMLParser::GetStringParamCopy(std::string_view id) const {
    const qel::CXMLNode* p = FindParam(id, "string");
    if (!p || !p->HasText() || p->GetText().empty()) return std::nullopt;
    return p->GetText();
}

bool COBRAXXMLParser::GetByteArrayParam(std::string_view id, std::uint8_t* buffer, std::int32_t& count) const {
    if (!buffer) return false;
    return ReadArray(FindParam(id, "byte-array"), count, count, [&](std::size_t i, const std::string& item) {
        buffer[i] = static_cast<std::uint8_t>(ParseInt32(item) & 0xFF);
        return true;
    });
}

bool COBRAXXMLParser::GetByteArrayParamSize(std::string_view id, std::int32_t& count) const {
    const std::optional<std::int32_t> n = StoredCount(FindParam(id, "byte-array"));
    if (!n) return false;
    count = *n;
    return true;
}

bool COBRAXXMLParser::IntArrayValues(const qel::CXMLNode* param, std::int32_t* values, std::int32_t capacity,
                                     std::int32_t& count) {
    if (!values) return false;
    return ReadArray(param, capacity, count, [&](std::size_t i, const std::string& item) {
        values[i] = ParseInt32(item);
        return true;
    });
}

bool COBRAXXMLParser::FloatArrayValues(const qel::CXMLNode* param, double* values, std::int32_t capacity,
                                       std::int32_t& count) {
    if (!values) return false;
    return ReadArray(param, capacity, count, [&](std::size_t i, const std::string& item) {
        const std::optional<double> v = ParseDouble(item);
        if (!v) return false;
        values[i] = *v;
        return true;
    });
}

bool COBRAXXMLParser::FloatingPointArrayValues(const qel::CXMLNode* param, float* values, std::int32_t capacity,
                                               std::int32_t& count) {
    if (!values) return false;
    return ReadArray(param, capacity, count, [&](std::size_t i, const std::string& item) {
        const std::optional<double> v = ParseDouble(item);
        if (!v || !std::isfinite(static_cast<float>(*v))) return false;
        values[i] = static_cast<float>(*v);
        return true;
    });
}

bool COBRAXXMLParser::GetIntArrayParam(std::string_view id, std::int32_t* values, std::int32_t capacity,
                                       std::int32_t& count) const {
    return IntArrayValues(FindParam(id, "int-array"), values, capacity, count);
}

bool COBRAXXMLParser::GetFloatArrayParam(std::string_view id, double* values, std::int32_t capacity,
                                         std::int32_t& count) const {
    return FloatArrayValues(FindParam(id, "float-array"), values, capacity, count);
}

bool COBRAXXMLParser::GetFloatingPointArrayParam(std::string_view id, float* values, std::int32_t capacity,
                                                 std::int32_t& count) const {
    return FloatingPointArrayValues(FindParam(id, "floatingPoint-array"), values, capacity, count);
}
