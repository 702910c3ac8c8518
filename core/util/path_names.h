// Small path-name helpers on 8-bit text.
#pragma once

#include <string>
#include <string_view>

// Replaces each of \ / : * ? " < > by "_", in place.
void MakeSafeFileName(std::string& text);

// Holds one path and answers prefix questions about it. Paths use "/" and
// compare case-sensitively, as Linux file systems do; both can be chosen.
class PathPrefixWalker {
public:
    explicit PathPrefixWalker(std::string path, char separator = '/', bool ignoreCase = false);

    // True when `path` is the held path or one of its folders: it equals the
    // beginning of the held path, which continues there with a separator or ends.
    bool IsAncestorOrSame(std::string_view path) const;

    // First call: everything before the last separator (the folder part);
    // second call: the rest (the last component); then false.
    bool NextPart(std::string& out);

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    char separator_;
    bool ignoreCase_;
    int step_ = 0;
};
