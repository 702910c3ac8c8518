#include "catalog/engine/db_xml_document.h"

#include <cstdio>

namespace cat {

std::string CXMLDocument::FormatDateTime(CDBTimestamp t) {
    if (t == 0) return {};
    const DateParts p = SplitTimestamp(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.msec);
    return buf;
}

bool CXMLDocument::ParseDateTime(const std::string& text, CDBTimestamp& t) {
    t = 0;
    if (text.empty()) return true;
    DateParts p;
    char tee = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d.%3d%n", &p.year, &p.month, &p.day, &tee, &p.hour, &p.minute,
                    &p.second, &p.msec, &used) != 8 ||
        tee != 'T' || static_cast<std::size_t>(used) != text.size())
        return false;
    t = JoinTimestamp(p);
    return t != 0;
}

}  // namespace cat
