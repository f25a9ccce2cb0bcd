#pragma once

#include <array>
#include <compare>
#include <cstdint>

// Base of the objects handed through the entity manager's push-back interfaces.
class IObject {
public:
    virtual ~IObject() = default;
};

namespace PimEntityIds {

// Component value that a pattern uses for "any".
constexpr std::int32_t kAny = -2;
constexpr std::int32_t kInvalid = -1;

}  // namespace PimEntityIds

// Identifies one managed object by four numbers: first, second, third, number.
// Valid when no component is negative; ordered component by component.
class CPimEntityId : public IObject {
public:
    CPimEntityId() : m_components{-1, -1, -1, -1} {}
    CPimEntityId(std::int32_t first, std::int32_t second, std::int32_t third, std::int32_t number)
        : m_components{first, second, third, number} {}

    static CPimEntityId Invalid() { return CPimEntityId(); }

    std::int32_t GetFirst() const { return m_components[0]; }
    std::int32_t GetSecond() const { return m_components[1]; }
    std::int32_t GetThird() const { return m_components[2]; }
    std::int32_t GetNumber() const { return m_components[3]; }
    void SetNumber(std::int32_t number) { m_components[3] = number; }

    bool IsValid() const;

    friend bool operator==(const CPimEntityId& a, const CPimEntityId& b) { return a.m_components == b.m_components; }
    friend auto operator<=>(const CPimEntityId& a, const CPimEntityId& b) { return a.m_components <=> b.m_components; }

private:
    std::array<std::int32_t, 4> m_components;
};

// Identifies a program by three numbers: first, group, number.
class CPimProgramId : public IObject {
public:
    CPimProgramId() : m_components{-1, -1, -1} {}
    CPimProgramId(std::int32_t first, std::int32_t group, std::int32_t number) : m_components{first, group, number} {}

    static CPimProgramId Invalid() { return CPimProgramId(); }

    std::int32_t GetFirst() const { return m_components[0]; }
    std::int32_t GetGroup() const { return m_components[1]; }
    std::int32_t GetNumber() const { return m_components[2]; }

    bool IsValid() const;

    friend bool operator==(const CPimProgramId& a, const CPimProgramId& b) { return a.m_components == b.m_components; }
    friend auto operator<=>(const CPimProgramId& a, const CPimProgramId& b) { return a.m_components <=> b.m_components; }

private:
    std::array<std::int32_t, 3> m_components;
};
