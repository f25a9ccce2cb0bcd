#pragma once

#include <memory>
#include <span>
#include <string_view>

class CPimControl;

// Ties the script's control type names to classes. The framework's factory knows
// the framework's control types; an application derives its own factory, which
// registers itself while it lives, handles its own names and hands every other
// name to CPimControlFactory::Create.
class CPimControlFactory {
public:
    using CCreate = std::unique_ptr<CPimControl> (*)();
    struct CControlType {
        const char* name;
        // Null while the control type is not built.
        CCreate create;
    };

    CPimControlFactory() = default;
    CPimControlFactory(const CPimControlFactory&) = delete;
    CPimControlFactory& operator=(const CPimControlFactory&) = delete;
    // An application factory unregisters itself, whatever is registered then.
    virtual ~CPimControlFactory();

    // The registered application factory while one lives, else the base instance.
    static CPimControlFactory& GetInstance();

    // A new control of the type named exactly so (case and blanks count), not yet
    // read or created; null for any other name.
    virtual std::unique_ptr<CPimControl> Create(std::string_view typeName);

    // The framework's control types, in the order they are compared.
    static std::span<const CControlType> GetFrameworkTypes();

protected:
    struct CRegister {};
    // The constructor of an application factory: it becomes the registered one.
    explicit CPimControlFactory(CRegister);

private:
    bool m_registers = false;
};

// The creator of a control type's table line.
template <typename Control>
std::unique_ptr<CPimControl> PimNewControl() {
    return std::make_unique<Control>();
}
