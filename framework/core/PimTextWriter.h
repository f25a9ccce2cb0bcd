#pragma once

#include "framework/script/PimColor.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/script/PimGeometry.h"
#include "framework/values/PimTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {
class IFont;
}
namespace UL {
class ADrawInfo;
}

struct CPimTextWriterAttributes {
    enum { kLeft = 0, kCenter = 1, kRight = 2 };
    enum { kTop = 0, kMiddle = 1, kBottom = 2 };
    enum { kOpaque = 0, kTransparent = 1 };

    std::string faceName;
    std::int32_t height = 10;
    CPimColor fontColor{0, 0, 0};
    CPimColor backgroundColor{65280, 65280, 65280};
    bool vertical = false;
    std::int32_t horizontalAlignment = kLeft;
    std::int32_t verticalAlignment = kMiddle;
    std::int32_t backgroundMode = kOpaque;
};

// A font with colours and alignment that draws a single-line text into a
// rectangle. Read takes the script's attributes and then creates the font.
class CPimTextWriter : public CPimResource {
public:
    bool Read(CPimTags& tags) override;

    virtual bool Create(const CPimTextWriterAttributes& attributes) = 0;
    virtual bool GetAttributes(CPimTextWriterAttributes& attributes) const = 0;
    virtual bool Draw(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::string_view text) = 0;

    // Texts too wide for the rectangle are cut and end with "...".
    bool IsTruncating() const { return m_truncate; }
    void SetTruncating(bool truncate) { m_truncate = truncate; }

private:
    bool m_truncate = true;
};

// The text writer that draws through the platform's text painter. The face
// "DEFAULT" is the application's user-interface font.
class CTextWriter : public CPimTextWriter {
public:
    CTextWriter();
    ~CTextWriter() override;

    bool Create(const CPimTextWriterAttributes& attributes) override;
    bool GetAttributes(CPimTextWriterAttributes& attributes) const override;
    bool Draw(const UL::ADrawInfo& drawInfo, const CPimRect& rect, std::string_view text) override;

private:
    std::unique_ptr<Platform::IFont> m_font;
    CPimTextWriterAttributes m_attributes;
};

// Makes the resources that depend on the platform. The resource manager owns the
// factory installed into it.
class IPimResourceFactory {
public:
    virtual ~IPimResourceFactory() = default;
    virtual std::unique_ptr<CPimTextWriter> CreateTextWriter() = 0;
    // Null by default: a factory that makes no drawers leaves shapes undrawn.
    virtual std::unique_ptr<CPimGraphDrawer> CreateGraphDrawer() { return nullptr; }
};

class CResourceFactory : public IPimResourceFactory {
public:
    std::unique_ptr<CPimTextWriter> CreateTextWriter() override { return std::make_unique<CTextWriter>(); }
    std::unique_ptr<CPimGraphDrawer> CreateGraphDrawer() override;
};

// A new text writer from the resource manager's factory; null without one.
std::unique_ptr<CPimTextWriter> PimCreateTextWriter();
// A new graph drawer from the resource manager's factory; null without one (no shapes
// are drawn then).
std::unique_ptr<CPimGraphDrawer> PimCreateGraphDrawer();
