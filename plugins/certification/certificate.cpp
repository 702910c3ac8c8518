#include "plugins/certification/certificate.h"

#include <cstdio>
#include <cstring>

// ---- the reader ------------------------------------------------------------------------

class xmlBReader {
public:
    explicit xmlBReader(const std::string& text) : m_in(text) {}

    bool Failed() const { return m_failed; }
    const std::string& Message() const { return m_message; }
    std::size_t ErrorPosition() const { return m_errorPos; }
    const std::string& Input() const { return m_in; }

    // Records the first error only.
    void Fail(const std::string& message) {
        if (m_failed) return;
        m_failed = true;
        m_message = message.substr(0, 200);
        m_errorPos = m_pos;
    }
    void FailEof() { Fail("Unexpected end of file"); }

    bool AtEnd() const { return m_pos >= m_in.size(); }
    char Peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_in.size() ? m_in[m_pos + ahead] : '\0';
    }
    bool StartsWith(const char* s) const { return m_in.compare(m_pos, std::strlen(s), s) == 0; }

    // Blanks and control characters, comments and "<?", "<!" constructs.
    void Skip() {
        while (!m_failed && !AtEnd()) {
            const unsigned char c = static_cast<unsigned char>(Peek());
            if (c < '!') {
                ++m_pos;
            } else if (StartsWith("<!--")) {
                const std::size_t end = m_in.find("-->", m_pos + 4);
                if (end == std::string::npos) return Jump(m_in.size()), FailEof();
                m_pos = end + 3;
            } else if (StartsWith("<?") || StartsWith("<!")) {
                const std::size_t end = m_in.find('>', m_pos + 2);
                if (end == std::string::npos) return Jump(m_in.size()), FailEof();
                m_pos = end + 1;
            } else {
                return;
            }
        }
    }
    void SkipBlanks() {
        while (!AtEnd() && static_cast<unsigned char>(Peek()) < '!') ++m_pos;
    }

    // A required string: the end of the input inside it is the end of file,
    // anything else there is a missing string.
    bool Expect(const char* s) {
        if (m_failed) return false;
        const std::size_t n = std::strlen(s);
        for (std::size_t i = 0; i < n; ++i) {
            if (m_pos + i >= m_in.size()) return Jump(m_in.size()), FailEof(), false;
            if (m_in[m_pos + i] != s[i]) {
                Fail(std::string("String expected: ") + s + "\n");
                return false;
            }
        }
        m_pos += n;
        return true;
    }
    bool ExpectChar(char c) {
        if (m_failed) return false;
        if (AtEnd()) return FailEof(), false;
        if (Peek() != c) {
            Fail(std::string("Char expected: ") + c + "\n");
            return false;
        }
        ++m_pos;
        return true;
    }
    // An optional element: "<" and the name followed by a control character,
    // a blank, "/", "<" or ">".
    bool TryElement(const char* name) {
        if (m_failed || Peek() != '<' || m_in.compare(m_pos + 1, std::strlen(name), name) != 0) return false;
        const unsigned char after = static_cast<unsigned char>(Peek(1 + std::strlen(name)));
        if (!(after <= ' ' || after == '/' || after == '<' || after == '>')) return false;
        m_pos += 1 + std::strlen(name);
        return true;
    }
    bool RequireElement(const char* name) { return Expect((std::string("<") + name).c_str()); }
    void EndTag(const char* name) { Expect((std::string("</") + name + ">").c_str()); }
    void EndOfStartTag() {
        Skip();
        ExpectChar('>');
    }

    std::string ReadText();
    std::int32_t ReadInt();
    std::int32_t ReadBool();
    // Tries `name` + "=" at the current position; true when it matched.
    bool ReadAttribute(const char* name, std::string* value, bool* seen);

private:
    void Jump(std::size_t pos) { m_pos = pos; }
    char Next() { return AtEnd() ? '\0' : m_in[m_pos++]; }

    const std::string& m_in;
    std::size_t m_pos = 0;
    bool m_failed = false;
    std::string m_message;
    std::size_t m_errorPos = 0;
};

std::string xmlBReader::ReadText() {
    std::string out;
    SkipBlanks();
    while (!m_failed) {
        if (AtEnd()) return FailEof(), out;
        const char c = Peek();
        if (c == '<') {
            if (!StartsWith("<![CDATA[")) break;
            const std::size_t end = m_in.find("]]>", m_pos + 9);
            if (end == std::string::npos) return Jump(m_in.size()), FailEof(), out;
            out.append(m_in, m_pos + 9, end - m_pos - 9);
            m_pos = end + 3;
        } else if (c == '&') {
            ++m_pos;
            switch (Peek()) {
                case 'a': ++m_pos; if (Expect("mp;")) out += '&'; break;
                case 'g': ++m_pos; if (Expect("t;")) out += '>'; break;
                case 'l': ++m_pos; if (Expect("t;")) out += '<'; break;
                case 'n': ++m_pos; if (Expect("bsp;")) out += ' '; break;
                case 'q': ++m_pos; if (Expect("uot;")) out += '"'; break;
                default: Fail("Other character expected (142)"); break;
            }
        } else {
            out += c;
            ++m_pos;
        }
    }
    return out;
}

std::int32_t xmlBReader::ReadInt() {
    SkipBlanks();
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') negative = Next() == '-';
    std::uint32_t v = 0;
    while (Peek() >= '0' && Peek() <= '9') v = v * 10u + static_cast<std::uint32_t>(Next() - '0');
    SkipBlanks();
    return static_cast<std::int32_t>(negative ? 0u - v : v);
}

std::int32_t xmlBReader::ReadBool() {
    SkipBlanks();
    if (AtEnd()) return FailEof(), 0;
    std::int32_t result = 0;
    const auto eofOr = [this](const char* message) {
        if (AtEnd()) FailEof();
        else Fail(message);
    };
    switch (Next()) {
        case '1': result = 1; break;
        case '0': result = 0; break;
        case 't': result = Expect("rue") ? 1 : 0; break;
        case 'f': Expect("alse"); break;
        case 'T':
            if (Peek() == 'R') ++m_pos, result = Expect("UE") ? 1 : 0;
            else if (Peek() == 'r') ++m_pos, result = Expect("ue") ? 1 : 0;
            else eofOr("Other character expected (121)");
            break;
        case 'F':
            if (Peek() == 'A') ++m_pos, Expect("LSE");
            else if (Peek() == 'a') ++m_pos, Expect("lse");
            else eofOr("Other character expected (133)");
            break;
        case 'O':
            if (Peek() == 'N' || Peek() == 'n') ++m_pos, result = 1;
            else if (Peek() == 'F') ++m_pos, ExpectChar('F');
            else if (Peek() == 'f') ++m_pos, ExpectChar('f');
            else eofOr("Other character expected (127)");
            break;
        case 'o':
            if (Peek() == 'n') ++m_pos, result = 1;
            else if (Peek() == 'f') ++m_pos, ExpectChar('f');
            else eofOr("Other character expected (112)");
            break;
        case 'Y':
            result = 1;
            if (Peek() == 'E' && (++m_pos, Peek() == 'S')) ++m_pos;
            break;
        case 'y':
            result = 1;
            if (Peek() == 'e' && (++m_pos, Peek() == 's')) ++m_pos;
            break;
        case 'N': if (Peek() == 'O') ++m_pos; break;
        case 'n': if (Peek() == 'o') ++m_pos; break;
        default: --m_pos; Fail("Other character expected (136)"); break;
    }
    SkipBlanks();
    return result;
}

bool xmlBReader::ReadAttribute(const char* name, std::string* value, bool* seen) {
    if (m_failed) return false;
    const std::string prefix = std::string(name) + "=";
    if (!StartsWith(prefix.c_str())) return false;
    if (*seen) {
        Fail(std::string("Duplicate attribute: ") + name);
        return false;
    }
    m_pos += prefix.size();
    if (AtEnd()) return FailEof(), false;
    const char quote = Peek();
    if (quote != '"' && quote != '\'') {
        Fail("Quote expected");
        return false;
    }
    const std::size_t end = m_in.find(quote, m_pos + 1);
    if (end == std::string::npos) return Jump(m_in.size()), FailEof(), false;
    *value = m_in.substr(m_pos + 1, end - m_pos - 1);
    m_pos = end + 1;
    *seen = true;
    return true;
}

// ---- the writer's pieces --------------------------------------------------------------------

void xmlBStringBuffer::Append(const char* text) {
    const std::size_t n = std::strlen(text);
    if (m_text.size() + n + 1 > m_text.capacity()) m_text.reserve((m_text.size() + n + 1 + 2047) / 2048 * 2048);
    m_text.append(text, n);
}

void xmlBStringBuffer::Append(char c) {
    const char s[2] = {c, '\0'};
    if (c == '\0') return;
    Append(s);
}

namespace {

void AppendEscaped(xmlBStringBuffer& out, const std::string& text) {
    for (char c : text) {
        if (c == '&') out.Append("&amp;");
        else if (c == '<') out.Append("&lt;");
        else if (c == '>') out.Append("&gt;");
        else out.Append(c);
    }
}

// A child held as a field of its parent: tags and value, no newline.
void WriteField(xmlBStringBuffer& out, const char* name, const std::string& value) {
    out.Append('<');
    out.Append(name);
    out.Append('>');
    out.Append(value);
    out.Append("</");
    out.Append(name);
    out.Append('>');
}
void WriteTextField(xmlBStringBuffer& out, const char* name, const std::string& text) {
    xmlBStringBuffer escaped;
    AppendEscaped(escaped, text);
    WriteField(out, name, escaped.Text());
}
void WriteBoolField(xmlBStringBuffer& out, const char* name, std::int32_t v) {
    WriteField(out, name, v ? "TRUE" : "FALSE");
}
void WriteIntField(xmlBStringBuffer& out, const char* name, std::int32_t v) {
    WriteField(out, name, std::to_string(v));
}

// Reads a field: skip, "<name", the end of the start tag, `content`, the end tag.
template <class F>
void ReadField(xmlBReader& in, const char* name, F&& content) {
    in.Skip();
    if (!in.RequireElement(name)) return;
    in.EndOfStartTag();
    if (in.Failed()) return;
    content();
    in.EndTag(name);
}
template <class F>
bool ReadOptionalField(xmlBReader& in, const char* name, F&& content) {
    in.Skip();
    if (!in.TryElement(name)) return false;
    in.EndOfStartTag();
    if (in.Failed()) return true;
    content();
    in.EndTag(name);
    return true;
}

// Reads a required child object of class T into `slot`.
template <class T, class... Args>
void ReadChild(xmlBReader& in, xmlBBase* parent, std::unique_ptr<T>& slot, const char* name, Args... args) {
    in.Skip();
    if (!in.RequireElement(name)) return;
    slot = std::make_unique<T>(parent, args...);
    slot->ReadAfterName(in);
}
template <class T, class... Args>
void ReadOptionalChild(xmlBReader& in, xmlBBase* parent, std::unique_ptr<T>& slot, const char* name, Args... args) {
    in.Skip();
    if (!in.TryElement(name)) return;
    slot = std::make_unique<T>(parent, args...);
    slot->ReadAfterName(in);
}

std::unique_ptr<std::string> ReadOptionalText(xmlBReader& in, const char* name) {
    std::unique_ptr<std::string> out;
    ReadOptionalField(in, name, [&] { out = std::make_unique<std::string>(in.ReadText()); });
    return out;
}

}  // namespace

// ---- elements ---------------------------------------------------------------------------

void xmlBBase::Write(xmlBStringBuffer& out) const {
    out.Append('<');
    out.Append(Name());
    WriteAttributes(out);
    out.Append('>');
    WriteContent(out);
    out.Append("</");
    out.Append(Name());
    out.Append(">\n");
}

void xmlBBase::ReadAttributes(xmlBReader&) {}

void xmlBBase::ReadAfterName(xmlBReader& in) {
    ReadAttributes(in);
    in.EndOfStartTag();
    if (in.Failed()) return;
    ReadContent(in);
    in.Skip();
    in.EndTag(Name());
}

void xmlBInt::ReadContent(xmlBReader& in) { value = in.ReadInt(); }
void xmlBInt::WriteContent(xmlBStringBuffer& out) const { out.Append(std::to_string(value)); }
void xmlBText::ReadContent(xmlBReader& in) { text = in.ReadText(); }
void xmlBText::WriteContent(xmlBStringBuffer& out) const { AppendEscaped(out, text); }

void PDATE::ReadContent(xmlBReader& in) {
    ReadChild(in, this, year, "YEAR", "YEAR");
    ReadChild(in, this, month, "MONTH", "MONTH");
    ReadChild(in, this, day, "DAY", "DAY");
}
void PDATE::WriteContent(xmlBStringBuffer& out) const {
    if (year) year->Write(out);
    if (month) month->Write(out);
    if (day) day->Write(out);
}

void GENERATION::ReadContent(xmlBReader& in) {
    ReadField(in, "CREATOR", [&] { creator = in.ReadText(); });
    ReadChild(in, this, date, "PDATE");
    comment = ReadOptionalText(in, "COMMENT");
}
void GENERATION::WriteContent(xmlBStringBuffer& out) const {
    WriteTextField(out, "CREATOR", creator);
    if (date) date->Write(out);
    if (comment) WriteTextField(out, "COMMENT", *comment);
}

void SUPPORT::ReadAfterName(xmlBReader& in) {
    in.Skip();
    if (in.StartsWith("/>")) {
        in.Expect("/>");
        return;
    }
    xmlBBase::ReadAfterName(in);
}
void SUPPORT::ReadContent(xmlBReader& in) {
    url = ReadOptionalText(in, "URL");
    email = ReadOptionalText(in, "EMAIL");
    phone = ReadOptionalText(in, "PHONE");
}
void SUPPORT::WriteContent(xmlBStringBuffer& out) const {
    if (url) WriteTextField(out, "URL", *url);
    if (email) WriteTextField(out, "EMAIL", *email);
    if (phone) WriteTextField(out, "PHONE", *phone);
}

void DEVELOPER::ReadContent(xmlBReader& in) {
    ReadChild(in, this, name, "NAME", "NAME");
    ReadOptionalChild(in, this, support, "SUPPORT");
}
void DEVELOPER::WriteContent(xmlBStringBuffer& out) const {
    if (name) name->Write(out);
    if (support) support->Write(out);
}

void TYPES::ReadContent(xmlBReader& in) {
    std::int32_t* const fields[] = {&cx, &px, &id, &ie, &ar, &dc};
    const char* const names[] = {"CX", "PX", "ID", "IE", "AR", "DC"};
    for (int i = 0; i < 6 && !in.Failed(); ++i) ReadField(in, names[i], [&] { *fields[i] = in.ReadBool(); });
}
void TYPES::WriteContent(xmlBStringBuffer& out) const {
    WriteBoolField(out, "CX", cx);
    WriteBoolField(out, "PX", px);
    WriteBoolField(out, "ID", id);
    WriteBoolField(out, "IE", ie);
    WriteBoolField(out, "AR", ar);
    WriteBoolField(out, "DC", dc);
}

void CATEGORY::ReadAttributes(xmlBReader& in) {
    bool seen = false;
    for (in.Skip(); in.ReadAttribute("NAME", &name, &seen); in.Skip()) {
    }
    if (!seen) in.Fail("Mandatory attribute missing: NAME in CATEGORY");
}
void CATEGORY::WriteAttributes(xmlBStringBuffer& out) const {
    out.Append(" NAME=\"");
    out.Append(name);
    out.Append('"');
}
void CATEGORY::ReadContent(xmlBReader& in) {
    std::int32_t* const fields[] = {&acquire, &manage, &edit, &print, &create, &share};
    const char* const names[] = {"ACQUIRE", "MANAGE", "EDIT", "PRINT", "CREATE", "SHARE"};
    for (int i = 0; i < 6 && !in.Failed(); ++i) ReadField(in, names[i], [&] { *fields[i] = in.ReadBool(); });
}
void CATEGORY::WriteContent(xmlBStringBuffer& out) const {
    WriteBoolField(out, "ACQUIRE", acquire);
    WriteBoolField(out, "MANAGE", manage);
    WriteBoolField(out, "EDIT", edit);
    WriteBoolField(out, "PRINT", print);
    WriteBoolField(out, "CREATE", create);
    WriteBoolField(out, "SHARE", share);
}

void VALUE::ReadAttributes(xmlBReader& in) {
    bool seen = false;
    for (in.Skip(); in.ReadAttribute("TYPE", &type, &seen); in.Skip()) {
    }
    if (!seen) in.Fail("Mandatory attribute missing: TYPE in VALUE");
}
void VALUE::WriteAttributes(xmlBStringBuffer& out) const {
    out.Append(" TYPE=\"");
    out.Append(type);
    out.Append('"');
}
void VALUE::ReadContent(xmlBReader& in) { text = in.ReadText(); }
void VALUE::WriteContent(xmlBStringBuffer& out) const { AppendEscaped(out, text); }

void HASH::ReadContent(xmlBReader& in) {
    ReadField(in, "BYTESHASHED", [&] { bytesHashed = in.ReadInt(); });
    ReadChild(in, this, value, "VALUE");
}
void HASH::WriteContent(xmlBStringBuffer& out) const {
    WriteIntField(out, "BYTESHASHED", bytesHashed);
    if (value) value->Write(out);
}

void PLUGIN::ReadContent(xmlBReader& in) {
    ReadOptionalChild(in, this, name, "NAME", "NAME");
    ReadChild(in, this, types, "TYPES");
    in.Skip();
    if (in.TryElement("CATEGORIES")) {
        categories = std::make_unique<std::vector<std::unique_ptr<CATEGORY>>>();
        in.EndOfStartTag();
        for (in.Skip(); !in.Failed() && in.StartsWith("<CATEGORY"); in.Skip()) {
            in.RequireElement("CATEGORY");
            auto category = std::make_unique<CATEGORY>(this);
            category->ReadAfterName(in);
            categories->push_back(std::move(category));
        }
        if (!in.Failed() && categories->empty()) in.Fail("At least one element expected in repetition");
        in.EndTag("CATEGORIES");
    }
    ReadOptionalChild(in, this, hash, "HASH");
}
void PLUGIN::WriteContent(xmlBStringBuffer& out) const {
    if (name) name->Write(out);
    if (types) types->Write(out);
    if (categories) {
        out.Append("<CATEGORIES>");
        for (const auto& c : *categories) c->Write(out);
        out.Append("</CATEGORIES>");
    }
    if (hash) hash->Write(out);
}

void QELPIC::ReadAttributes(xmlBReader& in) {
    bool seen = false;
    for (in.Skip(); in.ReadAttribute("VERSION", &version, &seen); in.Skip()) {
    }
    if (!seen) in.Fail("Mandatory attribute missing: VERSION in QELPIC");
}
void QELPIC::WriteAttributes(xmlBStringBuffer& out) const {
    out.Append(" VERSION=\"");
    out.Append(version);
    out.Append('"');
}
void QELPIC::ReadContent(xmlBReader& in) {
    ReadChild(in, this, generation, "GENERATION");
    ReadChild(in, this, developer, "DEVELOPER");
    ReadChild(in, this, plugin, "PLUGIN");
    ReadChild(in, this, certification, "CERTIFICATION", "CERTIFICATION");
}
void QELPIC::WriteContent(xmlBStringBuffer& out) const {
    if (generation) generation->Write(out);
    if (developer) developer->Write(out);
    if (plugin) plugin->Write(out);
    if (certification) certification->Write(out);
}

// ---- interfaces -------------------------------------------------------------------------

CertificateHolder NewCertificateDocument() { return std::make_unique<QELPIC>(); }

bool ParseCertificate(CertificateHolder& holder, const std::string& text, std::string* error) {
    const std::string input = text;  // the reader works on its own copy
    xmlBReader in(input);
    auto root = std::make_unique<QELPIC>();
    in.Skip();
    if (in.RequireElement("QELPIC")) root->ReadAfterName(in);
    if (!in.Failed()) {
        holder = std::move(root);
        return true;
    }
    if (error) *error = in.Message();
    std::fwrite(in.Message().data(), 1, in.Message().size(), stdout);
    std::fputc('\n', stdout);
    const long pos = static_cast<long>(in.ErrorPosition());
    for (long i = pos - 40; i < pos + 40; ++i) {
        if (i < 0) continue;
        if (i == pos) std::fputc('^', stdout);
        std::fputc(i < static_cast<long>(input.size()) ? input[static_cast<std::size_t>(i)] : '\0', stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return false;
}

std::string WriteCertificate(const QELPIC& document) {
    xmlBStringBuffer out;
    document.Write(out);
    return out.Text();
}

const std::string* GetCertificationWord(const QELPIC* d) {
    return d && d->certification ? &d->certification->text : nullptr;
}

const std::string* GetCertifiedFileName(const QELPIC* d) {
    return d && d->plugin && d->plugin->name ? &d->plugin->name->text : nullptr;
}

std::int32_t GetCertifiedKinds(const QELPIC* d) {
    if (!d || !d->plugin || !d->plugin->types) return 0;
    const TYPES& t = *d->plugin->types;
    std::int32_t mask = 0;
    if (t.ar) mask |= 1;
    if (t.dc) mask |= 2;
    if (t.ie) mask |= 4;  // crosswise: see the certificate writer
    if (t.id) mask |= 8;
    if (t.cx) mask |= 16;
    if (t.px) mask |= 32;
    return mask;
}

void SetCertifiedKinds(QELPIC* d, std::int32_t kinds) {
    if (!d) return;
    if (!d->plugin) d->plugin = std::make_unique<PLUGIN>(d);
    if (!d->plugin->types) d->plugin->types = std::make_unique<TYPES>(d->plugin.get());
    TYPES& t = *d->plugin->types;
    t.ar = (kinds & 1) != 0;
    t.dc = (kinds & 2) != 0;
    t.ie = (kinds & 4) != 0;
    t.id = (kinds & 8) != 0;
    t.cx = (kinds & 16) != 0;
    t.px = (kinds & 32) != 0;
}

const std::string* GetHashValue(const QELPIC* d) {
    return d && d->plugin && d->plugin->hash && d->plugin->hash->value ? &d->plugin->hash->value->text : nullptr;
}

std::int32_t GetBytesHashed(const QELPIC* d) {
    return d && d->plugin && d->plugin->hash ? d->plugin->hash->bytesHashed : 0;
}
