// Feeds arbitrary bytes to the clipboard reader: it must read the program's own
// form whole or not at all, within the limits of a pattern and an arrangement,
// never crash, hang or allocate beyond what the text holds; what it reads goes
// back to the same text.
#include "Editor/domain/song/Clips.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CParsedClip clip = ParseClip(text);
    if (clip.notes && clip.steps)
        std::abort();
    if (clip.notes) {
        if (clip.notes->notes.size() > CPattern::MaxNotes)
            std::abort();
        for (const CPattern::CNote& note : clip.notes->notes)
            if (note.tick >= clip.notes->spanTicks || note.IsEndRecord())
                std::abort();
        const CParsedClip again = ParseClip(FormatClip(*clip.notes));
        if (!again.notes || again.notes->notes != clip.notes->notes)
            std::abort();
    }
    if (clip.steps && (clip.steps->steps.empty() || clip.steps->steps.size() > CArrange::MaxSteps))
        std::abort();
    return 0;
}
