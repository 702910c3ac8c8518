// Tag descriptions and tag handles.
#include "platform/xbase/tag4.h"

#include "platform/xbase/data4.h"
#include "platform/xbase/data4_internal.h"

namespace xbase {

using namespace detail;

int Tag4info::add(const char* name, const char* expr, const char* filter, int unique, int descending) {
    if (!name || !expr) return e4parm;
    items.push_back({name, expr, filter ? filter : "", unique, descending});
    return 0;
}

int Tag4::init(Data4& d, const char* name) {
    data_ = nullptr;
    tag_ = nullptr;
    if (!name) return r4noTag;
    const std::string n = upperAscii(trimBlanks(name));
    for (auto& t : d.tagList()) {
        if (t->name == n) {
            data_ = &d;
            tag_ = t.get();
            return 0;
        }
    }
    return r4noTag;
}

const char* Tag4::alias() const { return tag_ ? tag_->name.c_str() : ""; }
const char* Tag4::expr() const { return tag_ ? tag_->exprText.c_str() : ""; }
const char* Tag4::filter() const { return tag_ ? tag_->filterText.c_str() : ""; }
int Tag4::unique() const { return tag_ ? tag_->unique : 0; }
int Tag4::descending() const { return tag_ && tag_->descending ? r4descending : 0; }
int Tag4::keyLen() const { return tag_ ? tag_->keyLen : 0; }

int Tag4::seek(const char* text) const {
    if (!tag_) return r4noTag;
    if (int rc = data_->tagParsed(*tag_); rc != 0) return rc;
    bool partial;
    int e;
    const std::string key = data_->seekKeyForText(*tag_, text, -1, partial, e);
    if (e) return e;
    return data_->tagSeek(*tag_, key, partial, nullptr);
}

int Tag4::seek(double value) const {
    if (!tag_) return r4noTag;
    return data_->tagSeek(*tag_, Expr4::numberKey(value), false, nullptr);
}

}  // namespace xbase
