#include "core/util/path_names.h"

#include <cctype>

void MakeSafeFileName(std::string& text) {
    for (char& c : text) {
        switch (c) {
            case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>':
                c = '_';
                break;
            default:
                break;
        }
    }
}

PathPrefixWalker::PathPrefixWalker(std::string path, char separator, bool ignoreCase)
    : path_(std::move(path)), separator_(separator), ignoreCase_(ignoreCase) {}

bool PathPrefixWalker::IsAncestorOrSame(std::string_view path) const {
    if (path.size() > path_.size()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char a = path[i];
        char b = path_[i];
        if (ignoreCase_) {
            a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
            b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
        }
        if (a != b) return false;
    }
    if (path.size() == path_.size()) return true;
    // "/a" is a folder of "/a/b"; so is the root "/" itself.
    if (!path.empty() && path.back() == separator_) return true;
    return path_[path.size()] == separator_;
}

bool PathPrefixWalker::NextPart(std::string& out) {
    const std::size_t last = path_.rfind(separator_);
    if (step_ == 0) {
        out = last == std::string::npos ? std::string() : path_.substr(0, last);
        step_ = 1;
        return true;
    }
    if (step_ == 1) {
        out = last == std::string::npos ? path_ : path_.substr(last + 1);
        step_ = 2;
        return true;
    }
    return false;
}
