// CEditAction: one replayable edit with its parameters, written to and read
// from one element of an action script; CEditActionFactory: the registry
// that makes the action class named by a script element.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/pimage/bitmap/dib.h"
#include "core/xml/xml_parser.h"

// Images an action carries are kept beside the script as "%d_%s.tif" files.
class IActionImageStore {
public:
    virtual ~IActionImageStore() = default;
    // Stores the image under the file name; false when it cannot.
    virtual bool StoreImage(const std::string& fileName, const CDIBPtr& image) = 0;
};

class IActionImageReader {
public:
    virtual ~IActionImageReader() = default;
    // The stored image of that file name, or an empty handle.
    virtual CDIBPtr LoadImage(const std::string& fileName) = 0;
};

// The file name under which step `index` keeps its image `name`.
std::string ActionImageFileName(int index, std::string_view name);

class CEditAction {
public:
    enum Kind : int {
        kFilterAction = 1,
        kSelectionAction = 2,
        kLayerAction = 3,
        kSelectionFromPixelTargeting = 4,
        kLuminositySelection = 5,
    };

    CEditAction(int kind, int major, int minor) : m_kind(kind), m_major(major), m_minor(minor) {}
    CEditAction(const CEditAction&) = default;
    CEditAction& operator=(const CEditAction&) = delete;
    virtual ~CEditAction() = default;

    int GetKind() const { return m_kind; }
    virtual int GetMajorVersion() const { return m_major; }
    virtual int GetMinorVersion() const { return m_minor; }
    // Makes the action's element under `parent` and fills it.
    virtual bool WriteParams(qel::CXMLNode* parent, int stepIndex, IActionImageStore* store) = 0;
    // Reads the action's own element; false leaves the defaults its family gives.
    virtual bool ReadParams(const qel::CXMLNode* element, int& stepIndex, IActionImageReader* reader) = 0;
    virtual bool GetLayerFlag() const { return false; }

    // The element name of the class.
    virtual std::string_view GetScriptName() const = 0;

protected:
    // Checks the element's name and version (not above maxMajor) and takes
    // the version found; then reads "idx". False on either failure.
    bool ReadFrame(const qel::CXMLNode* element, std::uint32_t maxMajor, int& stepIndex);
    // Makes the element with "version" (the class's) and "idx"; null for a
    // null parent.
    qel::CXMLNode* WriteFrame(qel::CXMLNode* parent, int stepIndex, int major, int minor) const;

    void SetVersion(int major, int minor) {
        m_major = major;
        m_minor = minor;
    }

private:
    int m_kind;
    int m_major;
    int m_minor;
};

using CEditActionPtr = std::shared_ptr<CEditAction>;

// True (value stored) when the blend mode lies in 0..24.
bool IsValidBlendMode(int value, int& out);

class IActionClassFactory {
public:
    virtual ~IActionClassFactory() = default;
    virtual CEditActionPtr Create() const = 0;
};

template <class X>
class CActionClassFactory final : public IActionClassFactory {
public:
    CEditActionPtr Create() const override { return std::make_shared<X>(); }
};

// One row of the table of every action the scripts know: family kind, the
// action id in its family (0 for the selection kinds) and the version a new
// object writes.
struct ActionRegistryEntry {
    std::string_view scriptName;
    std::string_view className;
    int kind;
    int actionId;
    int major;
    int minor;
    int usesSelection;  // 1 yes, 0 no, -1 not a filter-family action
};

// The 164 actions, in registration order.
std::span<const ActionRegistryEntry> ActionRegistryTable();
const ActionRegistryEntry* FindActionRegistryEntry(std::string_view scriptName);

class CEditActionFactory {
public:
    // Registers every action class that this build has.
    CEditActionFactory();
    virtual ~CEditActionFactory();
    CEditActionFactory(const CEditActionFactory&) = delete;
    CEditActionFactory& operator=(const CEditActionFactory&) = delete;

    // 0: made and read; 1: no element, an empty name or no class of that
    // name (the caller tries its own steps); 2: the class failed to read.
    // The out handle is empty unless the answer is 0.
    virtual int CreateAction(const qel::CXMLNode* element, CEditActionPtr& action, int& stepIndex,
                             IActionImageReader* reader) const;

    // A new action of the class registered under exactly that name, or empty.
    CEditActionPtr FindClassFactory(std::string_view scriptName) const;
    bool IsRegistered(std::string_view scriptName) const { return m_classes.count(std::string(scriptName)) != 0; }
    std::size_t RegisteredCount() const { return m_classes.size(); }

    template <class X>
    void Register() {
        m_classes.emplace(std::string(X::kScriptName), std::make_shared<CActionClassFactory<X>>());
    }

private:
    std::unordered_map<std::string, std::shared_ptr<IActionClassFactory>> m_classes;
};
