// The program's own small XML reader and writer. It knows elements,
// attributes in double quotes, text, the entities &amp; &lt; &gt; and one
// leading declaration; it does not validate and never fetches anything.
// Text is UTF-8; every delimiter it looks for is ASCII.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class CXMLNode;

class CXMLAttribute {
public:
    CXMLAttribute(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
    const std::string& GetName() const { return name_; }
    const std::string& GetValue() const { return value_; }
    void SetValue(std::string value) { value_ = std::move(value); }

private:
    std::string name_;
    std::string value_;
};

// A snapshot of children or attributes taken when the cursor is reset.
template <class T>
class CXMLCursor {
public:
    std::int32_t position = 0;
    std::vector<T*> list;

    void Reset() {
        position = 0;
        list.clear();
    }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(list.size()); }
    T* GetAt(std::int32_t i) const { return i >= 0 && i < GetCount() ? list[i] : nullptr; }
    // The item at the position, then one step on; null at the end.
    T* Next() { return position < GetCount() ? list[position++] : nullptr; }
};

// One element. Owns its attributes, children and strings; holds no pointer
// to its parent.
class CXMLNode {
public:
    CXMLNode() = default;
    explicit CXMLNode(std::string_view name) : name_(std::string(name)) {}
    CXMLNode(const CXMLNode&) = delete;
    CXMLNode& operator=(const CXMLNode&) = delete;
    ~CXMLNode();

    const std::string& GetName() const;
    bool HasName() const { return name_.has_value(); }
    void SetName(std::optional<std::string> name) { name_ = std::move(name); }

    // Absent text is reported as empty.
    const std::string& GetText() const;
    bool HasText() const { return text_.has_value(); }
    void SetText(const char* text);
    void SetText(std::string_view text) { text_ = std::string(text); }
    void ClearText() { text_.reset(); }

    bool IsDeclaration() const { return declaration_ != 0; }
    void SetDeclaration(bool on) { declaration_ = on ? 1 : 0; }

    // Take ownership and add at the end.
    CXMLNode* AppendChild(CXMLNode* node);
    CXMLNode* AppendChild(std::unique_ptr<CXMLNode> node) { return AppendChild(node.release()); }
    CXMLAttribute* AppendAttribute(CXMLAttribute* attribute);
    CXMLAttribute* AppendAttribute(std::string name, std::string value) {
        return AppendAttribute(new CXMLAttribute(std::move(name), std::move(value)));
    }

    // First matches, compared exactly.
    CXMLNode* FindChild(std::string_view name) const;
    CXMLAttribute* FindAttribute(std::string_view name) const;
    CXMLNode* FindChildByAttribute(std::string_view childName, std::string_view attributeName,
                                   std::string_view value) const;
    // The same searches; each resets the child (attribute) cursor to position
    // 0 over a fresh snapshot of all children (attributes).
    CXMLNode* GetChildNamed(std::string_view name);
    CXMLAttribute* FindAttributeNamed(std::string_view name);

    CXMLCursor<CXMLNode>& GetChildren();
    CXMLCursor<CXMLNode>& GetChildrenNamed(std::string_view name);
    CXMLCursor<CXMLAttribute>& GetAttributes();

    std::size_t ChildCount() const { return children_.size(); }
    CXMLNode* ChildAt(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    std::size_t AttributeCount() const { return attributes_.size(); }
    CXMLAttribute* AttributeAt(std::size_t i) const {
        return i < attributes_.size() ? attributes_[i].get() : nullptr;
    }

    void RemoveChildNamed(std::string_view name);
    // Destroys and removes `node` (found by identity) and clears the pointer;
    // nothing happens when it is not a child.
    void RemoveChild(CXMLNode*& node);

    // Deep copy: name, non-empty text, attributes, children, declaration flag.
    CXMLNode* Clone() const;

    // Stores `count` bytes as Base64 text.
    bool SetBinary(const std::uint8_t* bytes, std::size_t count);
    // Decodes the text; on success with at least one byte the cache holds
    // the bytes followed by two zero bytes. The number of decoded bytes, or 0.
    std::size_t DecodeBinary();
    // Decodes and returns the cache (null when nothing was ever decoded).
    const std::uint8_t* GetBinary();
    std::size_t GetBinarySize() const { return cacheSize_; }

    // Typed values of parameter elements (xml_node_values.cpp). Writers
    // return the new child (null for a null parent); readers find the first
    // direct child of the name and fail only when it (or a required part) is
    // missing. Integers are written "%d", unsigned "%u", reals "%.12f"; they
    // are read as the leading number of the text (0 when there is none).
    struct IntPoint { std::int32_t x = 0, y = 0; bool operator==(const IntPoint&) const = default; };
    struct FloatPoint { float x = 0, y = 0; bool operator==(const FloatPoint&) const = default; };
    struct DoublePoint { double x = 0, y = 0; bool operator==(const DoublePoint&) const = default; };
    struct IntRect {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const IntRect&) const = default;
    };

    // The leading decimal integer of a text (0 when none), saturated.
    static std::int32_t TextToInt(std::string_view text);
    static CXMLNode* AddChild(CXMLNode* parent, std::string_view name);
    static bool AddAttribute(CXMLNode* element, std::string_view name, std::string_view value);
    static bool AddIntAttribute(CXMLNode* element, std::string_view name, std::int32_t value);
    static bool GetIntAttribute(const CXMLNode* element, std::string_view name, std::int32_t& value);
    static CXMLNode* AddTextChild(CXMLNode* parent, std::string_view name, std::string_view text);
    static CXMLNode* AddStringChild(CXMLNode* parent, std::string_view name, std::string_view text) {
        return AddTextChild(parent, name, text);
    }
    static CXMLNode* AddIntChild(CXMLNode* parent, std::string_view name, std::int32_t value);
    static CXMLNode* AddUIntChild(CXMLNode* parent, std::string_view name, std::uint32_t value);
    static CXMLNode* AddDoubleChild(CXMLNode* parent, std::string_view name, double value);
    static CXMLNode* AddByteChild(CXMLNode* parent, std::string_view name, std::uint8_t value);
    static CXMLNode* AddPointChild(CXMLNode* parent, std::string_view name, IntPoint value);
    static CXMLNode* AddFloatPointChild(CXMLNode* parent, std::string_view name, FloatPoint value);
    static CXMLNode* AddRectChild(CXMLNode* parent, std::string_view name, const IntRect& value);
    static bool AddIntArrayChild(CXMLNode* parent, std::string_view name, const std::vector<std::int32_t>& values);
    static bool AddFloatArrayChild(CXMLNode* parent, std::string_view name, const std::vector<float>& values);
    static bool AddDoubleArrayChild(CXMLNode* parent, std::string_view name, const std::vector<double>& values);
    static bool AddPointListChildren(CXMLNode* parent, std::string_view name, const std::vector<IntPoint>& points);
    static bool AddFloatPointListChildren(CXMLNode* parent, std::string_view name,
                                          const std::vector<DoublePoint>& points);

    static bool GetStringChild(const CXMLNode* element, std::string_view name, std::string& text);
    static bool GetIntChild(const CXMLNode* element, std::string_view name, std::int32_t& value);
    static bool GetUIntChild(const CXMLNode* element, std::string_view name, std::uint32_t& value);
    static bool GetDoubleChild(const CXMLNode* element, std::string_view name, double& value);
    static bool GetFloatChild(const CXMLNode* element, std::string_view name, float& value);
    static bool GetByteChild(const CXMLNode* element, std::string_view name, std::uint8_t& value);
    static bool GetPointChild(const CXMLNode* element, std::string_view name, IntPoint& value);
    static bool GetFloatPointChild(const CXMLNode* element, std::string_view name, FloatPoint& value);
    static bool GetRectChild(const CXMLNode* element, std::string_view name, IntRect& value);
    // Size entries at most `maxSize` (larger or negative sizes are refused).
    static bool GetIntArrayChild(const CXMLNode* element, std::string_view name, std::vector<std::int32_t>& values,
                                 std::int32_t maxSize = 1 << 20);
    static bool GetFloatArrayChild(const CXMLNode* element, std::string_view name, std::vector<float>& values,
                                   std::int32_t maxSize = 1 << 20);
    static bool GetDoubleArrayChild(const CXMLNode* element, std::string_view name, std::vector<double>& values,
                                    std::int32_t maxSize = 1 << 20);
    // Appends the points in "Index" order; nothing is appended on failure.
    static bool GetPointListChildren(const CXMLNode* element, std::string_view name, std::vector<IntPoint>& points);
    static bool GetFloatPointListChildren(const CXMLNode* element, std::string_view name,
                                          std::vector<DoublePoint>& points);

    // "version": "1" below major 2, else "major.minor".
    static void SetVersionAttribute(CXMLNode* element, std::uint32_t major, std::uint32_t minor);
    static bool ParseVersionAttribute(const CXMLNode* element, std::uint32_t& major, std::uint32_t& minor);
    // "idx": the step's index in its script.
    static bool AddIndexAttribute(CXMLNode* element, std::int32_t index) {
        return AddIntAttribute(element, "idx", index);
    }
    static bool GetIndexAttribute(const CXMLNode* element, std::int32_t& index) {
        return GetIntAttribute(element, "idx", index);
    }

private:
    friend class CXMLParser;

    std::vector<std::unique_ptr<CXMLAttribute>> attributes_;
    std::vector<std::unique_ptr<CXMLNode>> children_;
    std::optional<std::string> name_;
    std::optional<std::string> text_;
    std::vector<std::uint8_t> cache_;
    std::size_t cacheSize_ = 0;
    std::int32_t declaration_ = 0;
    CXMLCursor<CXMLAttribute> attributeCursor_;
    CXMLCursor<CXMLNode> childCursor_;
};

class CXMLParser {
public:
    CXMLParser() = default;
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;
    virtual ~CXMLParser();

    // Called for every piece of element text after entity decoding; true
    // when it has put a replacement into `out`.
    virtual bool ConvertText(const std::string& text, std::string& out);

    // Reads a whole document. On success the old tree is replaced; on failure
    // the previous tree stays and the result is false.
    bool Parse(std::string_view text);
    // A new root: declaration "xml" with version "1.0" and, when asked, encoding "utf-8".
    void NewDocument(int withEncoding);
    void SetRoot(CXMLNode* node);
    CXMLNode* GetRoot() const { return root_.get(); }
    // Writes `node` (or the root) and its subtree, one line, no white space.
    void ToString(std::string& out, const CXMLNode* node = nullptr) const;
    static void WriteNode(std::string& buffer, const CXMLNode* node);

private:
    std::unique_ptr<CXMLNode> root_;
};

// True when the element exists, is named `name` (exactly) and its "version"
// parses with a major number not above `maxMajor`; else false, both outs 0.
bool CheckXMLElementVersion(const CXMLNode* element, std::string_view name, std::uint32_t maxMajor,
                            std::uint32_t& major, std::uint32_t& minor);
// The same without the name test.
bool CheckXMLVersion(const CXMLNode* element, std::uint32_t maxMajor, std::uint32_t& major, std::uint32_t& minor);

// Removes every leading and trailing character that belongs to `set`.
void TrimChars(std::string& text, std::string_view set);

}  // namespace qel
