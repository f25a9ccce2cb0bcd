#pragma once

#include "Editor/domain/medium/Song.h"
#include "framework/views/PimListControl.h"

#include <cstdint>
#include <string>
#include <vector>

class CDrumKit;
class CPimValue;

// A modal chooser's list of numbered names from the model, built each time its
// panel opens. It preselects the row the domain chose, remembers the row the user
// picks, and confirms on a double click.
class ANameListControl : public CPimListControl {
public:
    using CRows = std::vector<std::vector<std::string>>;

    ANameListControl() : CPimListControl(true) {}

    bool Open() override;
    void Refresh() override;
    bool OnMouse(const CPimMouseInfo& mouse) override;
    void SetFirstAndCurrentRow(std::int32_t firstVisible, std::int32_t current) override;

    virtual void OnRowChosen(std::int32_t row) { (void)row; }
    virtual void OnConfirm() {}
    virtual void BuildRows(CRows& rows) = 0;

    const CRows& GetRows() const { return m_rows; }
    std::int32_t GetInitialRow() const { return m_initialRow; }

protected:
    void SetInitialRow(std::int32_t row) { m_initialRow = row; }
    // Sets the panel value to 0 and commits, which closes the panel.
    static void ClosePanel(CPimValue* panelValue);

private:
    CRows m_rows;
    std::int32_t m_initialRow = -1;
};

// The songs of the device.
class ASongNameListControl : public ANameListControl {
public:
    const std::string& GetTypeName() const override;
    void BuildRows(CRows& rows) override;
    virtual const CSongInfos* GetPresetSource() const { return nullptr; }

protected:
    std::vector<const CSong::CInfo*> m_entries;
};

// Entries of a collection: the preset source's rows ("P") and then the song
// source's ("S"), numbered from 1 with `digits` digits.
template <typename Entity>
class AEntityNameListControl : public ANameListControl {
public:
    using CEntities = std::vector<Entity>;

    void BuildRows(CRows& rows) override;
    virtual const CEntities* GetPresetSource() const { return nullptr; }
    virtual const CEntities* GetSongSource() const { return nullptr; }

protected:
    virtual int GetDigits() const = 0;
    // The entry of a 1-based row, null outside the rows.
    const Entity* EntryOfRow(std::int32_t row) const;
    // The entry's place in the song source, -1 when it is not there.
    std::int32_t SongIndexOf(const Entity* entry) const;

    std::vector<const Entity*> m_entries;
};

class APatternNameListControl : public AEntityNameListControl<CPattern> {
public:
    const std::string& GetTypeName() const override;

protected:
    int GetDigits() const override { return 3; }
};

class AArrangeNameListControl : public AEntityNameListControl<CArrange> {
public:
    const std::string& GetTypeName() const override;

protected:
    int GetDigits() const override { return 2; }
};

class ADrumKitNameListControl : public AEntityNameListControl<CDrumKit> {
public:
    const std::string& GetTypeName() const override;

protected:
    int GetDigits() const override { return 2; }
};

class CReadSongModalList : public ASongNameListControl {
public:
    bool Open() override;
    const CSongInfos* GetPresetSource() const override;
    void OnRowChosen(std::int32_t row) override;
    void OnConfirm() override;
};

class CWritePatternModalList : public APatternNameListControl {
public:
    bool Open() override;
    const CEntities* GetSongSource() const override;
    void OnRowChosen(std::int32_t row) override;
    void OnConfirm() override;
};

class CWriteArrangeModalList : public AArrangeNameListControl {
public:
    bool Open() override;
    const CEntities* GetSongSource() const override;
    void OnRowChosen(std::int32_t row) override;
    void OnConfirm() override;
};

class CWriteDrumKitModalList : public ADrumKitNameListControl {
public:
    bool Open() override;
    const CEntities* GetSongSource() const override;
    void OnRowChosen(std::int32_t row) override;
    void OnConfirm() override;
};

// Chooses the kit whose note tone is copied; it reopens at the row chosen last.
class CToneCopyModalList : public ADrumKitNameListControl {
public:
    const std::string& GetTypeName() const override;
    bool Open() override;
    const CEntities* GetPresetSource() const override;
    const CEntities* GetSongSource() const override;
    void OnRowChosen(std::int32_t row) override;
    void OnConfirm() override;

    // The row chosen last, 0-based; -1 for none.
    static std::int32_t& ChosenRow();
};
