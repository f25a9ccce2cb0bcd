#pragma once

#include "framework/values/PimTable.h"
#include "framework/views/PimPopControl.h"

#include <cstdint>
#include <string>

class CPimValue;

// The editor's combo: items of its own that can be built from the model at run
// time, a hook after every refresh, and a face without its text field.
class CComboControl : public CPimPopComboControl {
public:
    const std::string& GetTypeName() const override;
    // + "isDrawText".
    bool Read(CPimTags& tags) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;
    void Pop() override;
    // Runs after every refresh.
    virtual void ApplyValue() {}

    // A flat menu of the first `count` items below the text field, `current`
    // marked when it is one of them; a choice sets the value.
    void PopupItemMenu(std::int32_t count, std::int32_t current);

    bool IsDrawText() const { return m_isDrawText; }
    bool UsesOwnItems() const { return m_usesOwnItems; }
    const CPimStringTable& GetOwnItems() const { return m_ownItems; }

protected:
    void UseOwnItems();
    CPimStringTable& OwnItems() { return m_ownItems; }
    // Draws with an empty text field.
    void DrawButtonOnly(const CDrawInfo& drawInfo);

private:
    CPimStringTable m_ownItems;
    bool m_usesOwnItems = false;
    bool m_isDrawText = true;
    bool m_refreshing = false;
    bool m_popping = false;
};

// A chooser of numbered entries. Its field shows the chosen entry's slot and name
// ("S010 Groove1") as its menu lists them ("S010 : Groove1").
class ASlotCombo : public CComboControl {
public:
    const std::string& GetText() const override;

private:
    mutable std::string m_field;
};

// An item of a chooser's menu as its field shows it: "S010 : Groove1" is "S010 Groove1".
std::string SlotFieldText(const std::string& item);

class ASelectPresetPatternCombo : public ASlotCombo {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
};

class CSelectPresetPatternCombo : public ASelectPresetPatternCombo {
public:
    void ApplyValue() override;
};

class ASelectPresetArrangeCombo : public ASlotCombo {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
};

class CSelectPresetArrangeCombo : public ASelectPresetArrangeCombo {
public:
    void ApplyValue() override;
};

// The song's patterns or arrangements: rebuilt at every refresh and, through the
// model's hook, after every song read (the newest combo of each kind).
class ASongEntityCombo : public ASlotCombo {
public:
    void Refresh() override;
    virtual void RebuildItems() = 0;
};

class ASelectSongPatternCombo : public ASongEntityCombo {
public:
    ASelectSongPatternCombo();
    ~ASelectSongPatternCombo() override;
    const std::string& GetTypeName() const override;
    void RebuildItems() override;
};

class CSelectSongPatternCombo : public ASelectSongPatternCombo {
public:
    void ApplyValue() override;
};

class ASelectSongArrangeCombo : public ASongEntityCombo {
public:
    ASelectSongArrangeCombo();
    ~ASelectSongArrangeCombo() override;
    const std::string& GetTypeName() const override;
    void RebuildItems() override;
};

class CSelectSongArrangeCombo : public ASelectSongArrangeCombo {
public:
    void ApplyValue() override;
};

// The drum kits of the bank "wq.drumKitEdit.currentBank" names; the model follows
// through the kit listener.
class CSelectDrumKitCombo : public ASlotCombo {
public:
    const std::string& GetTypeName() const override;
    bool Read(CPimTags& tags) override;
    void Refresh() override;
    const std::string& GetText() const override;

private:
    std::string m_kitName;
};

// The bank of an edited entity: the presets or the song; "EDIT" while edited.
class CSelectBankCombo : public CComboControl {
public:
    const std::string& GetTypeName() const override;
    // + "isEditValueRef" (required).
    bool Read(CPimTags& tags) override;
    const std::string& GetText() const override;
    void Pop() override;

private:
    CPimValue* m_isEditValue = nullptr;
};

class CSelectPatternBankCombo : public CSelectBankCombo {
public:
    const std::string& GetTypeName() const override;
};

class CSelectArrangeBankCombo : public CSelectBankCombo {
public:
    const std::string& GetTypeName() const override;
};

class CSelectDrumKitBankCombo : public CSelectBankCombo {
public:
    const std::string& GetTypeName() const override;
};

// The time signatures the value's indices stand for.
class CSelectTimeSigCombo : public CComboControl {
public:
    const std::string& GetTypeName() const override;
    bool Create(CPimPanel* parent) override;
};

class CCurrentKitTone : public CComboControl {
public:
    const std::string& GetTypeName() const override;
    const std::string& GetText() const override;
};

// Items for every index of a value are built only up to this many: a script
// value may have 2^28 indices.
inline constexpr std::int32_t kMaxOwnItems = 65536;
