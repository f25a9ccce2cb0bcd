/*
 * Resolves the absolute value names to pointers once and keeps them by slot, so that later reads
 * are plain array lookups. Attaching leads to Bind, which walks the names in slot order and gives
 * each to BindBlock as a block of one. BindBlock can also spread one pattern over a run of slots:
 * GetBlockName splits the position into indices and FormatIndices writes them into the pattern.
 */
#include "Editor/domain/model/BufferAccessor.h"

#include "framework/core/PimFramework.h"

#include <charconv>
#include <span>

namespace {

// The pattern with each index conversion replaced by the next index; none when a
// conversion is not one of ours or the pattern takes more or fewer indices. The
// pattern never reaches printf, and the digits do not depend on the locale.
std::optional<std::string> FormatIndices(std::string_view pattern, std::span<const std::size_t> indices)
{
    // Bounds the padding and keeps the width from overflowing, as it is tested after each digit:
    // "%40d" is refused once 40 is reached.
    constexpr std::size_t kMaxWidth = 32;
    std::string name;
    std::size_t used = 0;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%') {
            name += pattern[at];
            continue;
        }
        // A pattern that ends in a lone "%" leaves `at` at the end, which the conversion check
        // below turns into no name.
        if (++at < pattern.size() && pattern[at] == '%') {
            name += '%';
            continue;
        }
        // Only the first zero is the flag; in "%010d" the rest is read as width 10.
        const bool zeros = at < pattern.size() && pattern[at] == '0';
        if (zeros)
            ++at;
        std::size_t width = 0;
        for (; at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9'; ++at) {
            width = width * 10 + static_cast<std::size_t>(pattern[at] - '0');
            if (width > kMaxWidth)
                return std::nullopt;
        }
        // Other flags, precisions and length modifiers stop here too, such as "%-3d", "%.2d" or
        // "%ld".
        if (at >= pattern.size() || (pattern[at] != 'd' && pattern[at] != 'i' && pattern[at] != 'u'))
            return std::nullopt;
        if (used == indices.size())
            return std::nullopt;
        // The largest 64-bit index has 20 digits, so the conversion always fits and its error
        // needs no test.
        char digits[24];
        const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), indices[used++]);
        const std::size_t length = static_cast<std::size_t>(end - digits);
        // The width is a minimum: "%02d" writes 7 as "07" but 123 in full.
        if (length < width)
            name.append(width - length, zeros ? '0' : ' ');
        name.append(digits, length);
    }
    // An index left over would give several positions of the block the same name.
    if (used != indices.size())
        return std::nullopt;
    return name;
}

} // namespace

std::optional<std::string> CBufferAccessor::GetBlockName(const SBlock& block, std::size_t position)
{
    if (position >= block.GetCount())
        return std::nullopt;
    // With middle 3 and inner 4, position 17 gives inner 1, middle 1 (17 / 4 = 4, 4 % 3) and outer
    // 1. A count of zero makes the block empty, so the check above returns before any division by
    // it.
    const std::size_t inner = position % block.inner;
    const std::size_t middle = position / block.inner % block.middle;
    const std::size_t outer = position / block.inner / block.middle;
    if (block.outer != 1) {
        const std::size_t indices[] = {outer, middle, inner};
        return FormatIndices(block.pattern, indices);
    }
    if (block.middle != 1) {
        const std::size_t indices[] = {middle, inner};
        return FormatIndices(block.pattern, indices);
    }
    if (block.inner != 1) {
        const std::size_t indices[] = {inner};
        return FormatIndices(block.pattern, indices);
    }
    return std::string(block.pattern);
}


const std::array<std::string_view, CBufferAccessor::kValueCount>& CBufferAccessor::GetValueNames()
{
    // The order must match ESlot, because the getters index the bound pointers by it.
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
    std::size_t slot = 0;
    for (const std::string_view name : GetValueNames())
        slot = BindBlock(slot, SBlock{name});
}

std::size_t CBufferAccessor::BindBlock(std::size_t first, const SBlock& block)
{
    const std::size_t count = block.GetCount();
    for (std::size_t position = 0; position < count && first + position < kValueCount; ++position) {
        const std::optional<std::string> name = GetBlockName(block, position);
        // A name that cannot be formed clears the slot, so no pointer from an earlier binding
        // stays behind.
        m_values[first + position] = name ? Find(*name) : nullptr;
    }
    // Counts the whole block even where names failed or the table ended, so the next block keeps
    // its place.
    return first + count;
}
