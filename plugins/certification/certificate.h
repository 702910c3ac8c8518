// The plug-in certificate: a small XML-like document (root QELPIC) naming one
// plug-in file, the kinds it holds, who made it and when, the file's checksum
// and the certification word. The reader is strict: element order is fixed,
// only the listed elements and attributes are accepted, and a document that
// departs from the grammar is refused as a whole with the first error
// recorded. The writer produces the canonical text form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class xmlBReader;

// The growable output buffer of the writer (grows in steps of 2,048 bytes,
// always zero-terminated).
class xmlBStringBuffer {
public:
    void Append(const char* text);
    void Append(const std::string& text) { Append(text.c_str()); }
    void Append(char c);
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The base of every element class: its parent and its child objects.
class xmlBBase {
public:
    explicit xmlBBase(xmlBBase* parent) : m_parent(parent) {}
    virtual ~xmlBBase() = default;
    xmlBBase(const xmlBBase&) = delete;
    xmlBBase& operator=(const xmlBBase&) = delete;

    // The element with its tags and a newline.
    virtual void Write(xmlBStringBuffer& out) const;
    // Reads what follows the element's name: attributes, the end of the
    // start tag, the content and the end tag.
    virtual void ReadAfterName(xmlBReader& in);
    virtual void ReadContent(xmlBReader& in) = 0;
    virtual void WriteContent(xmlBStringBuffer& out) const = 0;
    virtual const char* Name() const = 0;
    xmlBBase* Parent() const { return m_parent; }

protected:
    // Attributes of the start tag: none by default.
    virtual void ReadAttributes(xmlBReader& in);
    virtual void WriteAttributes(xmlBStringBuffer&) const {}
    xmlBBase* m_parent;
};

// Elements holding one value.
class xmlBInt : public xmlBBase {
public:
    xmlBInt(xmlBBase* parent, const char* name) : xmlBBase(parent), m_name(name) {}
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return m_name; }
    std::int32_t value = 0;

private:
    const char* m_name;
};

class xmlBText : public xmlBBase {
public:
    xmlBText(xmlBBase* parent, const char* name) : xmlBBase(parent), m_name(name) {}
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return m_name; }
    std::string text;

private:
    const char* m_name;
};

using YEAR = xmlBInt;
using MONTH = xmlBInt;
using DAY = xmlBInt;
using NAME = xmlBText;
using CERTIFICATION = xmlBText;

class PDATE : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "PDATE"; }
    std::unique_ptr<YEAR> year;
    std::unique_ptr<MONTH> month;
    std::unique_ptr<DAY> day;
};

class GENERATION : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "GENERATION"; }
    std::string creator;
    std::unique_ptr<PDATE> date;
    std::unique_ptr<std::string> comment;
};

class SUPPORT : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadAfterName(xmlBReader& in) override;  // may be closed at once by "/>"
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "SUPPORT"; }
    std::unique_ptr<std::string> url, email, phone;
};

class DEVELOPER : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "DEVELOPER"; }
    std::unique_ptr<NAME> name;
    std::unique_ptr<SUPPORT> support;
};

class TYPES : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "TYPES"; }
    std::int32_t cx = 0, px = 0, id = 0, ie = 0, ar = 0, dc = 0;
};

class CATEGORY : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "CATEGORY"; }
    std::string name;
    std::int32_t acquire = 0, manage = 0, edit = 0, print = 0, create = 0, share = 0;

protected:
    void ReadAttributes(xmlBReader& in) override;
    void WriteAttributes(xmlBStringBuffer& out) const override;
};

class VALUE : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "VALUE"; }
    std::string type;
    std::string text;

protected:
    void ReadAttributes(xmlBReader& in) override;
    void WriteAttributes(xmlBStringBuffer& out) const override;
};

class HASH : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "HASH"; }
    std::int32_t bytesHashed = 0;
    std::unique_ptr<VALUE> value;
};

class PLUGIN : public xmlBBase {
public:
    using xmlBBase::xmlBBase;
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "PLUGIN"; }
    std::unique_ptr<NAME> name;
    std::unique_ptr<TYPES> types;
    std::unique_ptr<std::vector<std::unique_ptr<CATEGORY>>> categories;
    std::unique_ptr<HASH> hash;
};

class QELPIC : public xmlBBase {
public:
    QELPIC() : xmlBBase(nullptr) {}
    void ReadContent(xmlBReader& in) override;
    void WriteContent(xmlBStringBuffer& out) const override;
    const char* Name() const override { return "QELPIC"; }
    std::string version;
    std::unique_ptr<GENERATION> generation;
    std::unique_ptr<DEVELOPER> developer;
    std::unique_ptr<PLUGIN> plugin;
    std::unique_ptr<CERTIFICATION> certification;

protected:
    void ReadAttributes(xmlBReader& in) override;
    void WriteAttributes(xmlBStringBuffer& out) const override;
};

// The holder of a parsed certificate.
using CertificateHolder = std::unique_ptr<QELPIC>;

// An empty certificate document.
CertificateHolder NewCertificateDocument();

// Reads one document. On success the holder's previous tree is replaced and
// the result is true. On failure the holder is left as it was, the first
// error and the input around it are written to standard output, and the
// result is false; `error` (may be null) receives the error's message.
bool ParseCertificate(CertificateHolder& holder, const std::string& text, std::string* error = nullptr);
// The canonical text of a document (ends with "</QELPIC>" and a newline).
std::string WriteCertificate(const QELPIC& document);

// Accessors; a missing element on the path gives no value (null, or 0).
const std::string* GetCertificationWord(const QELPIC* document);
const std::string* GetCertifiedFileName(const QELPIC* document);
// The kind mask from TYPES: AR 1, DC 2, CX 16, PX 32; the decoder bit 4 comes
// from the IE entry and the encoder bit 8 from the ID entry. Never 64.
std::int32_t GetCertifiedKinds(const QELPIC* document);
// Sets the TYPES entries for a kind mask, the mapping GetCertifiedKinds reads.
void SetCertifiedKinds(QELPIC* document, std::int32_t kinds);
const std::string* GetHashValue(const QELPIC* document);
std::int32_t GetBytesHashed(const QELPIC* document);
