#pragma once

#include "foundation/ul/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace UL {

// A dialog's layout as the binary dialog-template layout stores it (the plain
// header or the extended one, whose second word is 0xFFFF), parsed from our own
// dialog resources. Rectangles are in dialog units.
class CDialogTemplate {
public:
    // A name or a 16-bit ordinal, as the layout stores classes, titles and menus.
    struct SNameOrOrdinal {
        std::uint16_t ordinal = 0;  // 0 when the text applies
        std::string text;           // UTF-8
    };

    class CDialogItemTemplate {
    public:
        bool IsExtended() const { return m_extended; }
        Rect GetRect() const { return {m_x, m_y, m_x + m_cx, m_y + m_cy}; }
        std::uint32_t GetId() const { return m_id; }
        std::uint32_t GetStyle() const { return m_style; }
        std::uint32_t GetExtendedStyle() const { return m_extendedStyle; }
        std::uint32_t GetHelpId() const { return m_helpId; }
        const SNameOrOrdinal& GetClass() const { return m_class; }
        const SNameOrOrdinal& GetTitle() const { return m_title; }

    private:
        friend class CDialogTemplate;
        bool m_extended = false;
        std::uint32_t m_helpId = 0;
        std::uint32_t m_extendedStyle = 0;
        std::uint32_t m_style = 0;
        std::int16_t m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
        std::uint32_t m_id = 0;
        SNameOrOrdinal m_class;
        SNameOrOrdinal m_title;
    };

    // The template registered under that resource id; false when there is none
    // or it does not parse.
    bool Load(std::int32_t resourceId);
    // False when the bytes end before the template does; the template is then
    // left cleared.
    bool Parse(const std::uint8_t* data, std::size_t size);
    void Clear();
    bool IsLoaded() const { return m_loaded; }

    Rect GetRect() const { return {m_x, m_y, m_x + m_cx, m_y + m_cy}; }
    // The item when exactly one item has that id, else null.
    const CDialogItemTemplate* FindItem(std::uint32_t id) const;
    std::size_t CountItems(std::uint32_t id) const;
    // Items in template order (creation and tab order).
    const std::vector<CDialogItemTemplate>& GetItems() const { return m_items; }

    bool IsExtended() const { return m_extended; }
    std::uint32_t GetStyle() const { return m_style; }
    std::uint32_t GetExtendedStyle() const { return m_extendedStyle; }
    const std::string& GetCaption() const { return m_caption; }
    std::uint16_t GetFontPointSize() const { return m_fontPointSize; }
    const std::string& GetFontFace() const { return m_fontFace; }

private:
    bool m_loaded = false;
    bool m_extended = false;
    std::uint32_t m_helpId = 0;
    std::uint32_t m_extendedStyle = 0;
    std::uint32_t m_style = 0;
    std::int16_t m_x = 0, m_y = 0, m_cx = 0, m_cy = 0;
    std::string m_caption;
    std::uint16_t m_fontPointSize = 0;
    std::string m_fontFace;
    std::vector<CDialogItemTemplate> m_items;
    std::multimap<std::uint32_t, std::size_t> m_byId;
};

// Window and control styles the templates use.
inline constexpr std::uint32_t kDsSetFont = 0x40;
inline constexpr std::uint32_t kWsThickFrame = 0x00040000;
inline constexpr std::uint32_t kWsTabStop = 0x00010000;
inline constexpr std::uint32_t kWsDisabled = 0x08000000;
inline constexpr std::uint32_t kWsVisible = 0x10000000;
// A static control that shows "&" as it is instead of marking a key.
inline constexpr std::uint32_t kSsNoPrefix = 0x80;

// Dialog units to pixels by the program's fixed dialog base units, rounding as
// the dialog manager does.
inline constexpr std::int32_t kDialogBaseUnitX = 7;
inline constexpr std::int32_t kDialogBaseUnitY = 16;
Rect MapDialogRect(const Rect& dialogUnits);

}  // namespace UL
