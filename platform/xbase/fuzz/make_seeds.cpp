// Writes the seed files of the table fuzzer: tables the engine itself made,
// each packed the way the fuzzer splits its input (the table's and the memo
// file's lengths, 16 bits each, then table, memo and index bytes).
//
//   xbase_fuzz_seeds <folder>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/xbase/data4.h"

namespace {

using namespace xbase;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Pack(const std::string& base, const std::string& out) {
    const std::string dbf = Slurp(base + ".dbf"), fpt = Slurp(base + ".fpt"), cdx = Slurp(base + ".cdx");
    if (dbf.empty() || dbf.size() > 0xFFFF || fpt.size() > 0xFFFF) return false;
    std::ofstream f(out, std::ios::binary);
    const unsigned char lengths[4] = {static_cast<unsigned char>(dbf.size()), static_cast<unsigned char>(dbf.size() >> 8),
                                      static_cast<unsigned char>(fpt.size()), static_cast<unsigned char>(fpt.size() >> 8)};
    f.write(reinterpret_cast<const char*>(lengths), 4);
    f << dbf << fpt << cdx;
    return static_cast<bool>(f);
}

// A table of the field types the catalog uses, with a memo file and tags.
bool Catalogue(const std::string& base) {
    Code4 code;
    Field4info fi;
    fi.add("NAME", 'C', 20);
    fi.add("NOTE", 'M', 4);
    fi.add("WIDE", 'W', 12);
    fi.add("SIZE", 'I', 4);
    fi.add("RATIO", 'B', 8);
    fi.add("TAKEN", '7', 8);
    fi.add("DAY", 'D', 8);
    fi.add("FLAG", 'L', 1);
    fi.add("AMOUNT", 'N', 8, 2);
    fi.add("ID", 'B', 8, 0, r4autoIncrement);
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ti.add("FLD_NAME", "STRZERO(SIZE,10)+UPPER(NAME)");
    ti.add("ID_TAG", "ID", ".NOT. DELETED()", r4unique);
    ti.add("NAME_D", "UPPER(NAME)", nullptr, 0, r4descending);
    Data4 d;
    if (d.create(code, base.c_str(), fi, &ti) != 0) return false;
    const char* names[] = {"apple", "Apricot", "banana", "cherry", "Äpfel"};
    int i = 0;
    for (const char* n : names) {
        if (d.appendStart() != 0) return false;
        d.blank();
        Field4(d, "NAME").assign(n);
        Field4memo(d, "NOTE").assign(i % 2 ? "a note\nwith two lines" : "");
        Field4(d, "WIDE").assignUnicode(u"Grüße");
        Field4(d, "SIZE").assignLong(i * 1000 - 7);
        Field4(d, "RATIO").assignDouble(i / 3.0);
        Field4(d, "TAKEN").assign("2023121512:30:45.123");
        Field4(d, "DAY").assign("20240229");
        Field4(d, "FLAG").assign(i % 2 ? "T" : "F");
        Field4(d, "AMOUNT").assignDouble(-12.5 + i);
        if (d.append() != 0) return false;
        ++i;
    }
    d.go(2);
    d.deleteRec();
    return d.close() == 0;
}

// A plain table: no memo file, no index.
bool Plain(const std::string& base) {
    Code4 code;
    Field4info fi;
    fi.add("CODE", 'C', 8);
    fi.add("COUNT", 'N', 6);
    Data4 d;
    if (d.create(code, base.c_str(), fi) != 0) return false;
    for (int i = 0; i < 3; ++i) {
        if (d.appendStart() != 0) return false;
        d.blank();
        Field4(d, "CODE").assign(i ? "B" : "A");
        Field4(d, "COUNT").assignDouble(i);
        if (d.append() != 0) return false;
    }
    return d.close() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::string scratch = folder + "/.tables-XXXXXX";
    if (!::mkdtemp(scratch.data())) return 1;
    const bool ok = Catalogue(scratch + "/catalogue") && Pack(scratch + "/catalogue", folder + "/catalogue.tables") &&
                    Plain(scratch + "/plain") && Pack(scratch + "/plain", folder + "/plain.tables");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
