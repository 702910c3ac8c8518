// The asset's field getters: each takes the asset lock, loads its member by
// the fetch mode and hands it out from the record.
#include "metadata/assets/asset.h"

using namespace AssetBit;

namespace {

constexpr std::uint64_t ISTHMBROT = Bit(36), NOTES = Bit(24), LABEL = Bit(44), RATING = Bit(25), TAGGED = Bit(32),
                        RAWDATE = Bit(33), ISORPHAN = Bit(49), RSVDBOOL1 = Bit(57), LMTFACESCN = Bit(51),
                        MEMBERSHIP = Bit(27), DESCRIPTIVE = Bit(28), COLLECTIONS = Bit(46), KEYWORDS = Bit(45);

}  // namespace

bool CAsset::GetWidth(int* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const bool known = IsImage() && GetImageInfoField(WIDTH, mode);
    *out = m_pAssetRec->WIDTH;
    return known;
}

bool CAsset::GetPageCount(int* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const bool known = IsImage() && GetImageInfoField(NUM_PAGES, mode);
    *out = m_pAssetRec->NUM_PAGES;
    return known;
}

bool CAsset::GetThumbRotated(bool* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const bool known = IsImage() && GetImageInfoField(ISTHMBROT, mode);
    *out = m_pAssetRec->ISTHMBROT == 1;
    return known;
}

int CAsset::HasAttrsFlag4(int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    return IsImage() && GetImageInfoField(ATTRS, mode) ? (m_pAssetRec->ATTRS & 4) : 0;
}

bool CAsset::GetNotes(std::string* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const bool known = GetCatalogField(NOTES, 20, mode);
    *out = m_pAssetRec->NOTES;
    return known;
}

bool CAsset::GetLabel(std::string* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const bool known = GetCatalogField(LABEL, 31, mode);
    *out = m_pAssetRec->LABEL;
    return known;
}

bool CAsset::GetRating(int* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    const bool known = GetCatalogField(RATING, 21, mode);
    *out = m_pAssetRec->RATING;
    return known;
}

std::string CAsset::GetReservedMemo(int mode) {
    if (mode == FETCH_CACHED) {
        std::lock_guard<std::mutex> memo(m_memoLock);
        return m_pAssetRec->RSVDMEMO1;
    }
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (!GetCatalogField(RSVDMEMO1, 40, mode)) return {};
    std::lock_guard<std::mutex> memo(m_memoLock);
    return m_pAssetRec->RSVDMEMO1;
}

bool CAsset::HasLabel(int mode) {
    if (mode == FETCH_CACHED) return !m_pAssetRec->LABEL.empty();
    std::lock_guard<std::recursive_mutex> l(m_lock);
    (void)GetCatalogField(LABEL, 31, mode);
    return !m_pAssetRec->LABEL.empty();
}

bool CAsset::IsRated(int mode) {
    if (mode == FETCH_CACHED) return m_pAssetRec->RATING > 0;
    std::lock_guard<std::recursive_mutex> l(m_lock);
    (void)GetCatalogField(RATING, 21, mode);
    return m_pAssetRec->RATING > 0;
}

// Catalog-only members: modes 0 and 1 fetch a member not yet held, mode 2
// fetches again, other modes touch nothing; never inside the private folder
// unless said.
void CAsset::ownRule(std::uint64_t bit, int mode, bool evenInPrivateFolder) {
    if (mode < 0 || mode >= FETCH_CACHED) return;
    if (!evenInPrivateFolder && IsInPrivateFolder()) return;
    if (mode == FETCH_CATALOG || !m_pAssetRec->IsValid(bit)) (void)FetchFields(bit);
}

bool CAsset::GetRawDate(cat::CDBTimestamp* out, int mode) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    ownRule(RAWDATE, mode);
    *out = m_pAssetRec->RAWDATE;
    return true;
}

bool CAsset::IsTagged(int mode) {
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        ownRule(TAGGED, mode);
    }
    return m_pAssetRec->TAGGED == 1;
}

bool CAsset::IsOrphan(int mode) {
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        ownRule(ISORPHAN, mode, true);
    }
    return m_pAssetRec->ISORPHAN == 1;
}

bool CAsset::GetReservedBool1(int mode) {
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        ownRule(RSVDBOOL1, mode);
    }
    return m_pAssetRec->RSVDBOOL1 == 1;
}

bool CAsset::GetLastFaceScanDate(cat::CDBTimestamp* out, int mode) {
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        if (mode == FETCH_CACHED_CATALOG_FILE || mode == FETCH_CACHED_CATALOG)
            known = m_pAssetRec->IsValid(LMTFACESCN) || (!IsInPrivateFolder() && FetchFields(LMTFACESCN));
        else if (mode == FETCH_CATALOG)
            known = !IsInPrivateFolder() && FetchFields(LMTFACESCN);
    }
    *out = m_pAssetRec->LMTFACESCN;
    return known;
}

bool CAsset::fileFlag(std::uint64_t bit, int CAssetRecord::*member) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (!m_pAssetRec->IsValid(bit) && !ReadFileSystemInfo() && !IsInPrivateFolder())
        (void)FetchFields(bit | (m_pAssetRec->IsValid(LMTSCNCMPL) ? 0 : LMTSCNCMPL));
    return (*m_pAssetRec).*member == 1;
}

bool CAsset::IsHidden() { return fileFlag(ISHIDDEN, &CAssetRecord::ISHIDDEN); }
bool CAsset::IsReadOnly() { return fileFlag(ISREADONLY, &CAssetRecord::ISREADONLY); }

cat::CDBTimestamp CAsset::GetLastScanDate(cat::CDBTimestamp* out) const {
    if (out) *out = m_pAssetRec->LMTSCNCMPL;
    return m_pAssetRec->LMTSCNCMPL;
}

// The counts: loaded once (or again on refresh); a folder carries none; the
// catalog's silence counts as none.
int CAsset::countRule(std::uint64_t bits, bool cachedOnly, bool refresh, void (CAsset::*set)(int),
                      int CAssetRecord::*member) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if ((!cachedOnly && !m_pAssetRec->IsValid(bits)) || refresh) {
        const bool privateItem = IsInPrivateFolder();
        if (!IsFolder(false) && !privateItem) {
            if (!FetchFields(bits)) (this->*set)(0);
        } else if (!privateItem) {
            (this->*set)(0);
        }
    }
    return (*m_pAssetRec).*member;
}

void CAsset::SetCategoryCount(int count) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->IsCategorized = count;
    m_pAssetRec->SetValid(MEMBERSHIP);
}

void CAsset::SetCollectionCount(int count) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->IsInCollection = count;
    m_pAssetRec->SetValid(MEMBERSHIP | COLLECTIONS);
}

void CAsset::SetKeywordCount(int count) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    m_pAssetRec->HasKeywords = count;
    m_pAssetRec->SetValid(MEMBERSHIP | KEYWORDS);
}

int CAsset::GetCategoryCount(bool cachedOnly, bool refresh) {
    return countRule(MEMBERSHIP, cachedOnly, refresh, &CAsset::SetCategoryCount, &CAssetRecord::IsCategorized);
}

int CAsset::GetCollectionCount(bool cachedOnly, bool refresh) {
    return countRule(MEMBERSHIP | COLLECTIONS, cachedOnly, refresh, &CAsset::SetCollectionCount,
                     &CAssetRecord::IsInCollection);
}

int CAsset::GetKeywordCount(bool cachedOnly, bool refresh) {
    return countRule(MEMBERSHIP | KEYWORDS, cachedOnly, refresh, &CAsset::SetKeywordCount,
                     &CAssetRecord::HasKeywords);
}

bool CAsset::HasDescriptiveText(bool cachedOnly) {
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (IsInPrivateFolder()) return false;
    if (!cachedOnly && !m_pAssetRec->IsValid(DESCRIPTIVE))
        (void)FetchFields(DESCRIPTIVE | (m_pAssetRec->IsValid(LMTSCNCMPL) ? 0 : LMTSCNCMPL));
    return m_pAssetRec->IsAnnotated != 0;
}
