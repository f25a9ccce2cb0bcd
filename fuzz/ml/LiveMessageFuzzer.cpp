// The reader of a controller's messages on arbitrary bytes: whatever it takes must be a note
// the model can hold.

#include "foundation/ml/LiveMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<ML::CLiveNoteOn> note = ML::ReadLiveNoteOn({data, size});
    if (note && (note->channel > 15 || note->note > 127 || note->velocity == 0 || note->velocity > 127))
        std::abort();
    return 0;
}
