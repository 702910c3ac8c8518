// Outside readers and writers of the files: python3-dbfread and python3-dbf.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/xbase/tests/xbase_fixture.h"

namespace xbase {
namespace {

using test::XbaseTest;

// Runs a Python script (written to the test's folder) with the system
// interpreter, where the packaged peers live; answers its exit code and output.
int runPython(const test::TempDir& dir, const std::string& script, std::string& out) {
    const std::string file = dir.file("peer.py");
    test::writeFile(file, script);
    const std::string cmd = "/usr/bin/python3 " + file + " " + dir.path() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    out.clear();
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(XbaseTest, OutsideReadersReadOurTables) {
    Field4info fi;
    fi.add("NAME", 'C', 30);
    fi.add("WIDE_NAME", 'C', 300);
    fi.add("SIZE", 'I', 4);
    fi.add("RATIO", 'B', 8);
    fi.add("NOTE", 'M', 4);
    fi.add("BLOB", 'X', 4);
    fi.add("TITLE", 'W', 20);
    fi.add("TAKEN", '7', 8);
    fi.add("SHOT", 'T', 8);
    fi.add("DAY", 'D', 8);
    fi.add("FLAG", 'L', 1);
    fi.add("AMOUNT", 'N', 10, 2);
    fi.add("ID", 'B', 8, 0, r4autoIncrement);
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("ours").c_str(), fi, &ti));
    for (int i = 0; i < 2; ++i) {
        d.appendStart();
        d.blank();
        Field4(d, "NAME").assign(i ? "zweite Zeile" : "Ærø");
        Field4(d, "WIDE_NAME").assign(std::string(299, 'w').append("!").c_str());
        Field4(d, "SIZE").assignLong(-5 + i);
        Field4(d, "RATIO").assignDouble(0.25);
        Field4memo(d, "NOTE").assign(i ? "" : "Notiz über Ærø");
        Field4memo(d, "BLOB").assign("\x01\x02\x00\x03", 4);
        Field4(d, "TITLE").assignUnicode(u"Grüße");
        Field4(d, "TAKEN").assign("2023121512:30:45.123");
        Field4(d, "SHOT").assign("2001020304:05:06.000");
        Field4(d, "DAY").assign("20240229");
        Field4(d, "FLAG").assign(i ? "F" : "T");
        Field4(d, "AMOUNT").assignDouble(1234.5);
        ASSERT_EQ(0, d.append());
    }
    ASSERT_EQ(0, d.close());
    // python-dbf does not read text wider than 255 bytes: a second table without it.
    Field4info narrow;
    narrow.add("NAME", 'C', 30);
    narrow.add("SIZE", 'I', 4);
    narrow.add("NOTE", 'M', 4);
    narrow.add("TAKEN", '7', 8);
    narrow.add("ID", 'B', 8, 0, r4autoIncrement);
    ASSERT_EQ(0, d.create(code, path("narrow").c_str(), narrow, &ti));
    for (const char* n : {"eins", "zwei"}) {
        d.appendStart();
        d.blank();
        Field4(d, "NAME").assign(n);
        Field4(d, "SIZE").assignLong(static_cast<long>(std::strlen(n)));
        Field4memo(d, "NOTE").assign(n);
        Field4(d, "TAKEN").assign("2023121512:30:45.123");
        ASSERT_EQ(0, d.append());
    }
    ASSERT_EQ(0, d.close());
    const std::string script = R"PY(
import sys, datetime
from dbfread import DBF, FieldParser
folder = sys.argv[1]

class OurParser(FieldParser):
    """Reads our marked types: W is UTF-16LE text stored as C."""
    def parseC(self, field, data):
        if field.reserved4[2:4] == b'TX' and field.reserved4[0:1] == b'W':
            return data.decode('utf-16-le').rstrip(' ')
        return FieldParser.parseC(self, field, data)

t = DBF(folder + '/ours.dbf', encoding='utf-8', parserclass=OurParser)
rows = list(t)
assert len(rows) == 2, rows
r = rows[0]
assert r['NAME'] == 'Ærø', r['NAME']
assert r['WIDE_NAME'] == 'w' * 299 + '!', len(r['WIDE_NAME'])
assert r['SIZE'] == -5, r['SIZE']
assert r['RATIO'] == 0.25, r['RATIO']
assert r['NOTE'] == 'Notiz über Ærø', r['NOTE']
assert bytes(r['BLOB']) == b'\x01\x02\x00\x03', r['BLOB']
assert r['TITLE'] == 'Grüße', r['TITLE']
assert r['TAKEN'] == datetime.datetime(2023, 12, 15, 12, 30, 45, 123000), r['TAKEN']
assert r['SHOT'] == datetime.datetime(2001, 2, 3, 4, 5, 6), r['SHOT']
assert r['DAY'] == datetime.date(2024, 2, 29), r['DAY']
assert r['FLAG'] is True and rows[1]['FLAG'] is False
assert abs(r['AMOUNT'] - 1234.5) < 1e-9, r['AMOUNT']
assert r['ID'] == 1.0 and rows[1]['ID'] == 2.0
assert rows[1]['NAME'] == 'zweite Zeile'
types = {f.name: f.type for f in t.fields}
assert types['TAKEN'] == 'T' and types['BLOB'] == 'M' and types['TITLE'] == 'C', types

import dbf
p = dbf.Table(folder + '/narrow.dbf', codepage='utf8')
p.open(dbf.READ_ONLY)
assert len(p) == 2
rec = p[1]
assert rec.name.strip() == 'zwei', rec.name
assert rec.size == 4, rec.size
assert rec.note.strip() == 'zwei', rec.note
assert rec.taken == datetime.datetime(2023, 12, 15, 12, 30, 45, 123000) or rec.taken.replace(microsecond=0) == datetime.datetime(2023, 12, 15, 12, 30, 45), rec.taken
assert rec.id == 2.0, rec.id
p.close()
print('OK')
)PY";
    std::string out;
    EXPECT_EQ(0, runPython(dir, script, out)) << out;
    EXPECT_NE(std::string::npos, out.find("OK")) << out;
}

TEST_F(XbaseTest, WeReadTablesAnOutsideWriterMade) {
    const std::string script = R"PY(
import sys, datetime, dbf
folder = sys.argv[1]
t = dbf.Table(folder + '/theirs', 'name C(20); qty N(6,2); ok L; day D; note M; n I; r B; t T',
              dbf_type='vfp', codepage='utf8')
t.open(dbf.READ_WRITE)
t.append(('Zoë', 12.5, True, datetime.date(2021, 2, 3), 'memo from python', 42, 2.5, datetime.datetime(2021, 2, 3, 4, 5, 6)))
t.append(('second', -1, False, None, '', -7, 0.0, None))
t.close()
print('OK')
)PY";
    std::string out;
    ASSERT_EQ(0, runPython(dir, script, out)) << out;
    Data4 d;
    ASSERT_EQ(0, d.open(code, path("theirs").c_str())) << code.errorText();
    ASSERT_EQ(2, d.recCount());
    ASSERT_EQ(0, d.top());
    struct { const char* field; char type; const char* text; } expect[] = {
        {"NAME", 'C', "Zoë"}, {"QTY", 'N', " 12.50"}, {"OK", 'L', "T"}, {"DAY", 'D', "20210203"},
        {"NOTE", 'M', "memo from python"}, {"N", 'I', "42"}, {"R", 'B', "2.5"}, {"T", 'T', "2021020304:05:06.000"},
    };
    for (auto& e : expect) {
        SCOPED_TRACE(e.field);
        Field4 f(d, e.field);
        ASSERT_TRUE(f.isValid());
        EXPECT_EQ(e.type, f.type());
        std::string s = f.str();
        if (e.type == 'C') s.erase(s.find_last_not_of(' ') + 1);
        EXPECT_EQ(e.text, s);
    }
    ASSERT_EQ(0, d.skip());
    EXPECT_EQ(-7, Field4(d, "N").getLong());
    EXPECT_TRUE(Field4(d, "T").isNull());
    // and we can add to it, indexed
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    ASSERT_EQ(0, d.indexCreate(ti));
    d.appendStart();
    d.blank();
    Field4(d, "NAME").assign("third");
    ASSERT_EQ(0, d.append());
    d.select("NAME");
    EXPECT_EQ(0, d.seek("ZO"));
    EXPECT_EQ(1, d.recNo());
}

TEST_F(XbaseTest, IndexAnOutsideWriterMadeStaleIsRebuilt) {
    Field4info fi;
    fi.add("NAME", 'C', 20);
    Tag4info ti;
    ti.add("NAME", "UPPER(NAME)");
    Data4 d;
    ASSERT_EQ(0, d.create(code, path("shared").c_str(), fi, &ti));
    d.appendStart();
    Field4(d, "NAME").assign("ours");
    ASSERT_EQ(0, d.append());
    ASSERT_EQ(0, d.close());
    const std::string script = R"PY(
import sys, dbf
folder = sys.argv[1]
t = dbf.Table(folder + '/shared.dbf', codepage='utf8')
t.open(dbf.READ_WRITE)
t.append(('theirs',))
t.close()
print('OK')
)PY";
    std::string out;
    ASSERT_EQ(0, runPython(dir, script, out)) << out;
    code.errOpen = 0;
    EXPECT_EQ(r4noOpen, d.open(code, path("shared").c_str()));
    code.autoOpen = 0;
    ASSERT_EQ(0, d.open(code, path("shared").c_str()));
    ASSERT_EQ(0, d.indexCreate(ti));
    ASSERT_EQ(0, d.close());
    code.autoOpen = 1;
    ASSERT_EQ(0, d.open(code, path("shared").c_str()));
    d.select("NAME");
    EXPECT_EQ(0, d.seek("THEIRS"));
    EXPECT_EQ(2, d.recNo());
}

}  // namespace
}  // namespace xbase
