/*
 * Ties a fixed list of value names to numbered slots. A name's position in the array is the slot
 * in which Bind stores what Find returns for it, so code that uses a slot depends on the order of
 * the list. AttachToFramework points the accessor at the framework's buffer manager.
 */
#include "Editor/domain/BufferAccessor.h"

#include "framework/core/PimFramework.h"


const std::array<std::string_view, CBufferAccessor::kValueCount>& CBufferAccessor::GetValueNames()
{
    // Order matters: "wq.common.tempo" is at index 1 and so lands in m_values[1]. A name inserted
    // in the middle shifts every later slot. Too many names do not compile, but too few do,
    // leaving empty names at the end.
    static constexpr std::array<std::string_view, kValueCount> names{
        "wq.common.songName",
        "wq.common.tempo",
        "wq.common.volume",
        "wq.patternEdit.currentBank",
        "wq.arrangeEdit.currentBank",
        "wq.drumKitEdit.currentBank",
        "wq.patternEdit.currentNumber",
        "wq.arrangeEdit.currentNumber",
        "wq.drumKitEdit.currentNumber",
        "wq.patternEdit.update",
        "wq.arrangeEdit.update",
        "wq.drumKitEdit.update",
        "wq.patternEdit.isEdit",
        "wq.arrangeEdit.isEdit",
        "wq.drumKitEdit.isEdit",
        "wq.patternEdit.name",
        "wq.patternEdit.length",
        "wq.patternEdit.timeSig",
        "wq.patternEdit.velocity",
        "wq.patternEdit.tickResolution",
        "wq.patternEdit.visibleMeasure",
        "wq.arrangeEdit.name",
        "wq.arrangeEdit.cellWidth",
        "wq.drumKitEdit.noteNumber",
        "wq.drumKitEdit.pan",
        "wq.panel.readSong",
        "wq.panel.writePattern",
        "wq.panel.writeArrange",
        "wq.panel.writeDrumKit",
        "wq.panel.toneCopy",
    };
    return names;
}

CBufferAccessor& CBufferAccessor::GetInstance()
{
    static CBufferAccessor accessor;
    return accessor;
}

void CBufferAccessor::AttachToFramework()
{
    Attach(&PimGetFramework().GetBufferManager());
}

void CBufferAccessor::Bind()
{
    // Names are absolute: Attach forgets any cached root struct first.
    for (std::size_t slot = 0; slot < kValueCount; ++slot)
        m_values[slot] = Find(GetValueNames()[slot]);
}
