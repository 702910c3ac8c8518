// exiftool's JSON of one file (its first object), or null when it read nothing.
#pragma once

#include <json/json.h>

#include <cstdio>
#include <memory>
#include <string>

namespace cat::test {

inline Json::Value ExiftoolJson(const std::string& file, const std::string& options) {
    const std::string cmd = "exiftool -j " + options + " '" + file + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
    std::string out;
    char buf[4096];
    std::size_t n = 0;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.append(buf, n);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(out.data(), out.data() + out.size(), &root, &errors) || !root.isArray() || root.empty())
        return Json::Value();
    return root[0];
}

}  // namespace cat::test
