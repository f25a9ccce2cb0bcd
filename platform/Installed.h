#pragma once

namespace Platform {

// The one slot per facility interface that the program or a test installs an
// implementation into; null means the facility's default.
template <class Interface>
Interface*& InstalledSlot() {
    static Interface* installed = nullptr;
    return installed;
}

// The installed implementation, or a function-local default made on first use.
template <class Interface, class Default>
Interface& InstalledOr() {
    static Default fallback;
    Interface* installed = InstalledSlot<Interface>();
    return installed ? *installed : fallback;
}

// Installs an implementation for the life of a scope (tests).
template <class Interface>
class CInstallScope {
public:
    explicit CInstallScope(Interface& implementation) { InstalledSlot<Interface>() = &implementation; }
    ~CInstallScope() { InstalledSlot<Interface>() = nullptr; }
    CInstallScope(const CInstallScope&) = delete;
    CInstallScope& operator=(const CInstallScope&) = delete;
};

}  // namespace Platform
