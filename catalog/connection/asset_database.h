// Catalog handles: the object by which the rest of the program names one
// catalog, its kind and the protocol object that serves it. A catalog on disk
// may carry a connection reserved for it.
#pragma once

#include <cstdint>
#include <string>

namespace cat {

class CRequestProtocols;  // the request layer's protocol object of a catalog kind
class CDBConnection;

class CAssetDatabase {
public:
    CAssetDatabase(std::string typeName, std::string path, CRequestProtocols* protocol)
        : protocol_(protocol), path_(std::move(path)), typeName_(std::move(typeName)) {}
    virtual ~CAssetDatabase() = default;
    virtual std::string GetPath() const { return path_; }
    virtual void SetPath(const std::string& path) { path_ = path; }
    // The base keeps no connection: the value is ignored.
    virtual int BindConnection(std::uint64_t) { return 1; }
    virtual void ReleaseConnection() {}

    const std::string& TypeName() const { return typeName_; }
    CRequestProtocols* Protocol() const { return protocol_; }

private:
    int one_ = 1;
    CRequestProtocols* protocol_;  // not owned
    std::string path_;
    std::string typeName_;
};

// A catalog on disk. While an (exclusive) connection is bound, every request
// through this handle runs on it instead of a pooled one.
class CLocalDatabase : public CAssetDatabase {
public:
    explicit CLocalDatabase(const std::string& path, CRequestProtocols* protocol = nullptr)
        : CAssetDatabase("CLocalDatabase", path, protocol), localPath_(path) {}
    void SetPath(const std::string& path) override {
        CAssetDatabase::SetPath(path);
        localPath_ = path;
    }
    int BindConnection(std::uint64_t connection) override {
        bound_ = connection;
        return 1;
    }
    void ReleaseConnection() override { bound_ = 0; }
    // The bound connection, null when requests take pooled ones.
    CDBConnection* BoundConnection() const { return reinterpret_cast<CDBConnection*>(bound_); }

private:
    std::string localPath_;
    std::uint64_t bound_ = 0;  // a CDBConnection*, not owned
};

// The in-memory catalog: no path, no connection of its own.
class CMemoryDatabase : public CAssetDatabase {
public:
    explicit CMemoryDatabase(CRequestProtocols* protocol = nullptr) : CAssetDatabase("CMemoryDatabase", "", protocol) {}
};

}  // namespace cat
