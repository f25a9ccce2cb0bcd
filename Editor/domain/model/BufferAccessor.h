#pragma once

#include "framework/values/PimBufferManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The thirty framework values the model and the domain read and write all the
// time, looked up once when the accessor is attached to the buffer manager.
class CBufferAccessor : public CPimBufferAccessor, public IPimBufferAccessor {
public:
    static constexpr std::size_t kValueCount = 30;

    enum ESlot : std::size_t {
        kSongName, kTempo, kVolume,
        kPatternCurrentBank, kArrangeCurrentBank, kDrumKitCurrentBank,
        kPatternCurrentNumber, kArrangeCurrentNumber, kDrumKitCurrentNumber,
        kPatternUpdate, kArrangeUpdate, kDrumKitUpdate,
        kPatternIsEdit, kArrangeIsEdit, kDrumKitIsEdit,
        kPatternName, kPatternLength, kPatternTimeSig, kPatternVelocity, kPatternTickResolution,
        kPatternVisibleMeasure,
        kArrangeName, kArrangeCellWidth,
        kDrumKitNoteNumber, kDrumKitPan,
        kReadSongPanel, kWritePatternPanel, kWriteArrangePanel, kWriteDrumKitPanel, kToneCopyPanel,
    };

    // The absolute names, in slot order.
    static const std::array<std::string_view, kValueCount>& GetValueNames();

    // A block of slots named by one pattern. With an outer count other than 1 the
    // pattern takes three indices (outer, middle, inner), else with a middle count
    // other than 1 two (middle, inner), else with an inner count other than 1 one;
    // with all three counts 1 the pattern is the name itself. An index is written
    // by "%d", "%i" or "%u" with an optional "0" flag and width; "%%" is a "%".
    struct SBlock {
        std::string_view pattern;
        std::uint16_t outer = 1;
        std::uint16_t middle = 1;
        std::uint16_t inner = 1;

        std::size_t GetCount() const { return std::size_t{outer} * middle * inner; }
    };

    // The name of the block's slot at `position` (inner index fastest), or none
    // when the pattern does not take exactly the block's indices.
    static std::optional<std::string> GetBlockName(const SBlock& block, std::size_t position);

    static CBufferAccessor& GetInstance();

    // Attaches to the framework's buffer manager, which binds the values.
    void AttachToFramework();

    CPimValue* GetSlot(std::size_t slot) const { return slot < kValueCount ? m_values[slot] : nullptr; }

    CPimValue* GetSongName() const override { return m_values[kSongName]; }
    CPimValue* GetTempo() const override { return m_values[kTempo]; }
    CPimValue* GetVolume() const override { return m_values[kVolume]; }
    CPimValue* GetPatternCurrentBank() const override { return m_values[kPatternCurrentBank]; }
    CPimValue* GetArrangeCurrentBank() const override { return m_values[kArrangeCurrentBank]; }
    CPimValue* GetDrumKitCurrentBank() const override { return m_values[kDrumKitCurrentBank]; }
    CPimValue* GetPatternCurrentNumber() const override { return m_values[kPatternCurrentNumber]; }
    CPimValue* GetArrangeCurrentNumber() const override { return m_values[kArrangeCurrentNumber]; }
    CPimValue* GetDrumKitCurrentNumber() const override { return m_values[kDrumKitCurrentNumber]; }
    CPimValue* GetPatternUpdate() const override { return m_values[kPatternUpdate]; }
    CPimValue* GetArrangeUpdate() const override { return m_values[kArrangeUpdate]; }
    CPimValue* GetDrumKitUpdate() const override { return m_values[kDrumKitUpdate]; }
    CPimValue* GetPatternIsEdit() const override { return m_values[kPatternIsEdit]; }
    CPimValue* GetArrangeIsEdit() const override { return m_values[kArrangeIsEdit]; }
    CPimValue* GetDrumKitIsEdit() const override { return m_values[kDrumKitIsEdit]; }
    CPimValue* GetPatternName() const override { return m_values[kPatternName]; }
    CPimValue* GetPatternLength() const override { return m_values[kPatternLength]; }
    CPimValue* GetPatternTimeSig() const override { return m_values[kPatternTimeSig]; }
    CPimValue* GetPatternVelocity() const override { return m_values[kPatternVelocity]; }
    CPimValue* GetPatternTickResolution() const override { return m_values[kPatternTickResolution]; }
    CPimValue* GetPatternVisibleMeasure() const override { return m_values[kPatternVisibleMeasure]; }
    CPimValue* GetArrangeName() const override { return m_values[kArrangeName]; }
    CPimValue* GetArrangeCellWidth() const override { return m_values[kArrangeCellWidth]; }
    CPimValue* GetDrumKitNoteNumber() const override { return m_values[kDrumKitNoteNumber]; }
    CPimValue* GetDrumKitPan() const override { return m_values[kDrumKitPan]; }
    CPimValue* GetReadSongPanel() const override { return m_values[kReadSongPanel]; }
    CPimValue* GetWritePatternPanel() const override { return m_values[kWritePatternPanel]; }
    CPimValue* GetWriteArrangePanel() const override { return m_values[kWriteArrangePanel]; }
    CPimValue* GetWriteDrumKitPanel() const override { return m_values[kWriteDrumKitPanel]; }
    CPimValue* GetToneCopyPanel() const override { return m_values[kToneCopyPanel]; }

protected:
    void Bind() override;

    // Binds the block into the slots from `first` on (none past the table); a
    // pattern that does not fit leaves its slots empty. Gives the slot after it.
    std::size_t BindBlock(std::size_t first, const SBlock& block);

private:
    std::array<CPimValue*, kValueCount> m_values{};
};
