#include "common/vezidur/actions/mask_run_length.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/par/par.h"

namespace {

constexpr std::size_t kEncodePartBytes = 2048;
constexpr std::size_t kDecodePartChars = 64;

// The 87 digit characters: printable ASCII without " ' , / < > and \.
constexpr std::array<char, 87> kDigits = [] {
    std::array<char, 87> d{};
    int n = 0;
    for (int c = 33; c <= 126; ++c)
        if (c != 34 && c != 39 && c != 44 && c != 47 && c != 60 && c != 62 && c != 92) d[n++] = static_cast<char>(c);
    return d;
}();

constexpr std::array<int, 128> kDigitValue = [] {
    std::array<int, 128> v{};
    v.fill(-1);
    for (int i = 0; i < 87; ++i) v[static_cast<unsigned char>(kDigits[i])] = i;
    return v;
}();

int PartCount(std::size_t units, std::size_t perPart, int maxParts) {
    const std::size_t wanted = (units + perPart - 1) / perPart;
    std::size_t limit = maxParts > 0 ? static_cast<std::size_t>(maxParts)
                                     : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::max<std::size_t>(1, std::min(wanted, limit)));
}

// Runs f(begin, end) over `parts` consecutive ranges of [0, size): all but
// the last as tasks, the last on the calling thread; the answers in order.
template <class R, class F>
std::vector<R> RunParts(std::size_t size, int parts, F f) {
    std::vector<R> out;
    if (parts <= 1) {
        out.push_back(f(std::size_t{0}, size));
        return out;
    }
    const std::size_t step = size / static_cast<std::size_t>(parts);
    std::vector<par::Task<R>> tasks;
    std::size_t start = 0;
    for (int i = 0; i + 1 < parts && start < size; ++i) {
        const std::size_t end = std::min(size, start + step);
        tasks.push_back(par::Async([f, start, end] { return f(start, end); }));
        start = end;
    }
    R last = f(start, size);
    for (auto& t : tasks) out.push_back(t.Get());
    out.push_back(std::move(last));
    return out;
}

struct Buffer {
    CDIBPtr dib;  // contiguous
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

std::optional<Buffer> MaskBuffer(const CDIBPtr& mask) {
    if (mask.IsEmpty() || mask->GetBitCount() != 8) return std::nullopt;
    Buffer b;
    b.dib = MakeContiguousDIB(mask);
    if (b.dib.IsEmpty()) return std::nullopt;
    b.size = b.dib->GetImageSize();
    b.bytes = b.dib->GetBits();
    return b;
}

std::vector<CRunLengthEncoding::Run> RunsOf(const std::uint8_t* p, std::size_t n) {
    std::vector<CRunLengthEncoding::Run> runs;
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && p[j] == p[i]) ++j;
        runs.push_back({p[i], j - i});
        i = j;
    }
    return runs;
}

void AppendDecimal(std::string& out, std::uint64_t v) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out.push_back(buf[--n]);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Runs of one part of the run text; nullopt when a run is malformed.
std::optional<std::vector<CRunLengthEncoding::Run>> DecodeRuns(std::string_view t, bool binary) {
    std::vector<CRunLengthEncoding::Run> runs;
    runs.reserve(binary ? 256 : 1024);
    std::size_t i = 0;
    while (i < t.size()) {
        if (!binary && t.size() - i < 2) break;  // a stray last character
        std::size_t end = t.find(',', i);
        if (end == std::string_view::npos) end = t.size();
        std::string_view run = t.substr(i, end - i);
        i = end + 1;
        std::uint64_t count = 0;
        std::uint8_t value = 0;
        if (binary) {
            if (run.size() < 2) return std::nullopt;
            const char v = run.back();
            if (v != '0' && v != '1') return std::nullopt;
            value = v == '1' ? 255 : 0;
            run.remove_suffix(1);
            if (run.size() > 19) return std::nullopt;  // past any buffer
            for (char c : run) {
                if (c < '0' || c > '9') return std::nullopt;
                count = count * 10 + static_cast<std::uint64_t>(c - '0');
            }
        } else {
            const int hi = HexValue(run[0]), lo = run.size() > 1 ? HexValue(run[1]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            value = static_cast<std::uint8_t>(hi * 16 + lo);
            run.remove_prefix(2);
            if (run.size() > 5) return std::nullopt;
            for (char c : run) {
                const int d = static_cast<unsigned char>(c) < 128 ? kDigitValue[static_cast<unsigned char>(c)] : -1;
                if (d < 0) return std::nullopt;
                count = count * 87 + static_cast<std::uint64_t>(d);
            }
        }
        runs.push_back({value, count});
    }
    return runs;
}

// The integer between the "=" at or after `from` and the next ","; `from`
// moves past that comma. nullopt when the text has no such field.
std::optional<std::int64_t> HeaderNumber(std::string_view text, std::size_t& from) {
    const std::size_t eq = text.find('=', from);
    if (eq == std::string_view::npos) return std::nullopt;
    const std::size_t comma = text.find(',', eq + 1);
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view n = text.substr(eq + 1, comma - eq - 1);
    from = comma + 1;
    std::size_t i = 0;
    bool negative = false;
    if (i < n.size() && (n[i] == '+' || n[i] == '-')) negative = n[i++] == '-';
    std::int64_t v = 0;
    for (; i < n.size() && n[i] >= '0' && n[i] <= '9'; ++i) {
        v = v * 10 + (n[i] - '0');
        if (v > (std::int64_t{1} << 40)) break;
    }
    return negative ? -v : v;
}

}  // namespace

std::string CRunLengthEncoding::Base87(std::uint64_t count) {
    char buf[16];
    int n = 0;
    do {
        buf[n++] = kDigits[count % 87];
        count /= 87;
    } while (count);
    std::string s;
    while (n) s.push_back(buf[--n]);
    return s;
}

void CRunLengthEncoding::FormatRun(std::string& out, bool binary, std::uint8_t value, std::uint64_t count) {
    if (binary) {
        AppendDecimal(out, count);
        out.push_back((value & 0x80) ? '1' : '0');
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out.push_back(kHex[value >> 4]);
        out.push_back(kHex[value & 15]);
        out += Base87(count);
    }
    out.push_back(',');
}

bool CRunLengthEncoding::IsBinaryMask(const CDIBPtr& mask, int maxParts) {
    auto b = MaskBuffer(mask);
    if (!b) return true;
    const std::uint8_t* p = b->bytes;
    const int parts = PartCount(b->size, kEncodePartBytes, maxParts);
    const auto answers = RunParts<bool>(b->size, parts, [p](std::size_t begin, std::size_t end) {
        std::size_t i = begin;
        for (; i + 8 <= end; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            // Each byte 0x00 or 0xFF: w equals its bytes' top bits spread out.
            const std::uint64_t top = w & 0x8080808080808080ull;
            if (w != (top >> 7) * 0xFF) return false;
        }
        for (; i < end; ++i)
            if (p[i] != 0 && p[i] != 255) return false;
        return true;
    });
    return std::all_of(answers.begin(), answers.end(), [](bool b) { return b; });
}

bool CRunLengthEncoding::Encode(const CDIBPtr& mask, std::string& text, int& isBinary, int maxParts) {
    isBinary = 1;
    auto b = MaskBuffer(mask);
    if (!b) {
        text.clear();
        return false;
    }
    const bool binary = IsBinaryMask(b->dib, maxParts);
    isBinary = binary ? 1 : 0;
    const std::uint8_t* p = b->bytes;
    const int parts = PartCount(b->size, kEncodePartBytes, maxParts);
    auto pieces = RunParts<std::vector<Run>>(
        b->size, parts, [p](std::size_t begin, std::size_t end) { return RunsOf(p + begin, end - begin); });
    // Runs cut by a part boundary are joined into one.
    std::vector<Run> runs;
    for (auto& part : pieces)
        for (const Run& r : part) {
            if (!runs.empty() && runs.back().value == r.value) {
                runs.back().count += r.count;
            } else {
                runs.push_back(r);
            }
        }
    text.clear();
    text.reserve(32 + runs.size() * (binary ? 8 : 6));
    text += binary ? "Width=" : "b87v1.0Width=";
    AppendDecimal(text, static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(b->dib->GetWidth()))));
    text += ",Height=";
    AppendDecimal(text, static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(b->dib->GetHeight()))));
    text.push_back(',');
    for (const Run& r : runs) FormatRun(text, binary, r.value, r.count);
    return true;
}

CDIBPtr CRunLengthEncoding::Decode(std::string_view text, int maxParts) {
    const bool binary = IsBinaryText(text);
    std::size_t pos = 0;
    const auto width = HeaderNumber(text, pos);
    const auto height = width ? HeaderNumber(text, pos) : std::nullopt;
    if (!width || !height || *width <= 0 || *height <= 0 || *width > kMaxSide || *height > kMaxSide) return CDIBPtr();
    const std::int64_t stride = (*width + 3) / 4 * 4;
    const std::int64_t bytes = stride * *height;
    if (bytes > kMaxBufferBytes) return CDIBPtr();

    // The runs first: a text that cannot be read, or that says more than the
    // buffer holds, makes no bitmap at all.
    const std::string_view runText = text.substr(pos);
    const int parts = PartCount(runText.size(), kDecodePartChars, maxParts);
    std::vector<std::string_view> slices;
    std::size_t start = 0;
    const std::size_t step = runText.size() / static_cast<std::size_t>(parts);
    for (int i = 0; i + 1 < parts && start < runText.size(); ++i) {
        std::size_t end = runText.find(',', start + step);
        end = end == std::string_view::npos ? runText.size() : end + 1;
        slices.push_back(runText.substr(start, end - start));
        start = end;
    }
    if (start < runText.size() || slices.empty()) slices.push_back(runText.substr(start));
    auto decoded = RunParts<std::optional<std::vector<Run>>>(
        slices.size(), static_cast<int>(slices.size()),
        [&slices, binary](std::size_t begin, std::size_t) { return DecodeRuns(slices[begin], binary); });
    std::uint64_t total = 0;
    for (const auto& part : decoded) {
        if (!part) return CDIBPtr();
        for (const Run& r : *part) {
            if (r.count > static_cast<std::uint64_t>(bytes) - total) return CDIBPtr();
            total += r.count;
        }
    }

    auto factory = GetDIBFactory();
    if (!factory) return CDIBPtr();
    CDIBPtr dib = factory->GetGrayDIB(static_cast<int>(*width), static_cast<int>(*height));
    if (dib.IsEmpty()) return dib;
    CDIBPtr flat = MakeContiguousDIB(dib);
    if (flat.IsEmpty() || static_cast<std::int64_t>(flat->GetImageSize()) < bytes) return CDIBPtr();
    std::uint8_t* out = flat->GetBits();
    // Bytes no run covers are left 0 (unselected).
    std::memset(out, 0, static_cast<std::size_t>(bytes));
    std::size_t at = 0;
    for (const auto& part : decoded)
        for (const Run& r : *part) {
            std::memset(out + at, r.value, static_cast<std::size_t>(r.count));
            at += static_cast<std::size_t>(r.count);
        }
    return flat;
}
