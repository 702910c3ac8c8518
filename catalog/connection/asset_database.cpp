#include "catalog/connection/asset_database.h"

#include <atomic>

namespace cat {

namespace {
std::atomic<ProtocolResolver> gResolver{nullptr};
}  // namespace

void SetProtocolResolver(ProtocolResolver resolver) { gResolver.store(resolver); }

CProtocols* ResolveProtocol(int kind) {
    const ProtocolResolver resolver = gResolver.load();
    return resolver ? resolver(kind) : nullptr;
}

}  // namespace cat
