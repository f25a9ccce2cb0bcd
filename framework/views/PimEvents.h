#pragma once

#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

// Input as the window layer hands it to a root panel. Points are in the client
// coordinates of the root panel's window, which are those of every view rectangle.

// Flags of every event record.
enum : std::uint32_t {
    kPimShiftFlag = 0x1,
    kPimControlFlag = 0x2,
};

struct CPimMouseInfo {
    enum EKind : std::int32_t {
        kLeftDown = 0,
        kLeftUp = 1,
        kLeftDoubleClick = 2,  // arrives instead of the second press
        kMove = 3,
        kRightDown = 4,
    };
    std::int32_t kind = kLeftDown;
    CPimPoint point;
    std::uint32_t flags = 0;

    void SetPoint(CPimPoint p) { point = p; }
    CPimPoint GetPoint() const { return point; }
};

struct CPimWheelInfo {
    // The wheel's axis; the windows send 0 (vertical).
    std::int32_t kind = 0;
    CPimPoint point;
    std::uint32_t flags = 0;
    // Thousandths of a notch: one notch forward is 1000.0.
    double delta = 0.0;

    void SetPoint(CPimPoint p) { point = p; }
    CPimPoint GetPoint() const { return point; }
};

struct CPimKeyInfo {
    enum EKind : std::int32_t { kDown = 1, kUp = 2 };
    std::int32_t kind = kDown;
    // A framework key code (below) or the platform's virtual-key code.
    std::int32_t code = 0;
    std::uint32_t flags = 0;
};

struct CPimTimerInfo {};

struct CPimDragDropInfo {
    enum EKind : std::int32_t { kDrop = 0, kDragOver = 1 };
    std::int32_t kind = kDragOver;
    CPimPoint point;
    std::uint32_t flags = 0;
    // "file:" and the dropped paths.
    std::string text;
    // While files are over the window and at the drop; false once the drag has left.
    bool inside = false;

    void SetPoint(CPimPoint p) { point = p; }
    CPimPoint GetPoint() const { return point; }
};

// Keys that controls test by the framework's own numbers; every other key keeps its
// virtual-key code (letters 65 to 90, digits 48 to 57, ...).
enum : std::int32_t {
    kPimKeyHome = 256,
    kPimKeyUp = 257,
    kPimKeyDown = 258,
    kPimKeyLeft = 259,
    kPimKeyRight = 260,
    kPimKeyPageUp = 261,
    kPimKeyPageDown = 262,
    kPimKeyEnd = 263,
    kPimKeyEnter = 264,
    kPimKeyEscape = 265,
    kPimKeyDelete = 266,
    kPimKeyAdd = 267,
    kPimKeySubtract = 268,
    kPimKeyMultiply = 269,
    kPimKeyDivide = 270,
    kPimKeySpace = 271,
};

// The framework code of a virtual-key code.
std::int32_t PimTranslateVirtualKey(std::int32_t virtualKey);

class IPimKeyHandler {
public:
    virtual ~IPimKeyHandler() = default;
    virtual bool OnKey(const CPimKeyInfo& key) = 0;
};

// Handlers that see every key before the focus view, in the order added; not owned.
class CPimKeyHandlers {
public:
    static CPimKeyHandlers& GetInstance();

    void Add(IPimKeyHandler* handler) { m_handlers.push_back(handler); }
    // A handler going away takes itself out.
    void Remove(IPimKeyHandler* handler);
    // Stops at the first handler that takes the key.
    bool OnKey(const CPimKeyInfo& key);

private:
    std::vector<IPimKeyHandler*> m_handlers;
};
