// Catalog handles: the object by which the rest of the program names one
// catalog, its kind and the protocol object that serves it. A catalog on disk
// may carry a connection reserved for it (an exclusive or optimisation
// connection), which every request through the handle then uses.
//
// A handle is bound to its protocol object when it is made and never
// rebound. The request layer, which sits above the catalog, installs the
// resolver that names the protocol object of each kind of handle.
#pragma once

#include <cstdint>
#include <string>

namespace cat {

class CProtocols;  // the request layer's protocol object of a catalog kind
class CDBConnection;

// Kinds of catalog handle, for the protocol resolver.
enum CatalogHandleKind : int { HANDLE_LOCAL = 0, HANDLE_MEMORY = 1 };
using ProtocolResolver = CProtocols* (*)(int kind);
// Installed by the request layer; handles made while none is installed are
// bound to no protocol (every request on them answers 512).
void SetProtocolResolver(ProtocolResolver resolver);
CProtocols* ResolveProtocol(int kind);

class CAssetDatabase {
public:
    CAssetDatabase(std::string typeName, std::string path, CProtocols* protocol)
        : protocol_(protocol), path_(std::move(path)), typeName_(std::move(typeName)) {}
    virtual ~CAssetDatabase() = default;
    CAssetDatabase(const CAssetDatabase&) = delete;
    CAssetDatabase& operator=(const CAssetDatabase&) = delete;

    // A copy of the catalog path.
    virtual std::string GetPath() const { return path_; }
    virtual void SetPath(const std::string& path) { path_ = path; }
    // The base keeps no connection: the value is ignored and 1 answered.
    virtual int SetConnection(std::uint64_t) { return 1; }
    virtual void ClearConnection() {}
    // The dedicated connection every request through the handle uses; null
    // when requests take pooled ones.
    virtual CDBConnection* DedicatedConnection() const { return nullptr; }
    // Where a request that opens the dedicated connection itself stores it;
    // null for handles that keep none.
    virtual CDBConnection** DedicatedConnectionField() { return nullptr; }

    const std::string& TypeName() const { return typeName_; }
    CProtocols* Protocol() const { return protocol_; }

private:
    CProtocols* protocol_;  // not owned
    std::string path_;
    std::string typeName_;
};

// A catalog on disk, bound to the local protocol.
class CLocalDatabase : public CAssetDatabase {
public:
    explicit CLocalDatabase(const std::string& path) : CLocalDatabase(path, ResolveProtocol(HANDLE_LOCAL)) {}
    CLocalDatabase(const std::string& path, CProtocols* protocol) : CAssetDatabase("CLocalDatabase", path, protocol) {}
    int SetConnection(std::uint64_t connection) override {
        connection_ = reinterpret_cast<CDBConnection*>(connection);
        return 1;
    }
    void ClearConnection() override { connection_ = nullptr; }
    CDBConnection* DedicatedConnection() const override { return connection_; }
    CDBConnection** DedicatedConnectionField() override { return &connection_; }

private:
    CDBConnection* connection_ = nullptr;  // not owned
};

// The in-memory catalog: no path, no connection of its own.
class CMemoryDatabase : public CAssetDatabase {
public:
    CMemoryDatabase() : CMemoryDatabase(ResolveProtocol(HANDLE_MEMORY)) {}
    explicit CMemoryDatabase(CProtocols* protocol) : CAssetDatabase("CMemoryDatabase", "", protocol) {}
};

}  // namespace cat
