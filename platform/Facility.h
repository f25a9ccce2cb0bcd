#pragma once

namespace Platform {

// The replacement installed for a facility, or null while the real one serves.
template <typename Interface>
Interface*& InstalledFacility() {
    static Interface* installed = nullptr;
    return installed;
}

// The installed replacement, else the real facility.
template <typename Interface, typename Real>
Interface& CurrentFacility() {
    static Real real;
    Interface* installed = InstalledFacility<Interface>();
    return installed ? *installed : real;
}

// Installs a replacement facility (usually a fake) for the life of a scope, and
// restores the real one when the scope ends.
template <typename Interface, void (*Install)(Interface*)>
class CFacilityScope {
public:
    explicit CFacilityScope(Interface& facility) { Install(&facility); }
    ~CFacilityScope() { Install(nullptr); }
    CFacilityScope(const CFacilityScope&) = delete;
    CFacilityScope& operator=(const CFacilityScope&) = delete;
};

}  // namespace Platform
