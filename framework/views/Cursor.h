#pragma once

#include "framework/views/PimCursor.h"

#include <cstdint>
#include <map>

// Cursor shapes by kind, each kind mapped to a cursor resource of the program.
class CCursor final : public CPimCursor {
public:
    static CCursor& GetInstance();
    // Installs the process's cursor into the framework, kind 0 showing the arrow.
    static void RegisterDefault();
    // Adds or replaces the resource id of a kind.
    void Register(std::int32_t kind, std::int32_t resourceId);

    // Kinds without a mapping (and id 0) show the arrow.
    void SetCursor(std::int32_t kind, CPimView* owner) override;
    void ResetCursor() override;
    void SetCursorPos(CPimPoint screenPoint) override;
    // (0, 0) when the system cannot tell.
    CPimPoint GetCursorPos() const override;
    CPimView* GetOwner() const override { return m_owner; }

private:
    std::map<std::int32_t, std::int32_t> m_resources;
    CPimView* m_owner = nullptr;
};
