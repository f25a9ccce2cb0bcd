#pragma once

#include "framework/views/PimControlFactory.h"

#include <span>

// The editor's control factory: its own script types first, in table order,
// then the framework's. While it lives it is the factory the view manager asks.
class CControlFactory : public CPimControlFactory {
public:
    // The program's one factory, made on the first call.
    static CControlFactory& GetInstance();

    // Each instance registers itself while it lives (tests make their own).
    CControlFactory();
    ~CControlFactory() override;

    // The editor's names compared exactly (case counts), first match wins; every
    // other name goes to the framework's factory.
    std::unique_ptr<CPimControl> Create(std::string_view typeName) override;

    // The editor's control types in the order Create compares them.
    static std::span<const CControlType> GetEditorTypes();
};
