#pragma once

namespace SL {

// A destination whose end is not known beforehand, such as a file written
// without a frame count: it takes what it is given, and filling it with
// silence "up to its end" would never stop.
class IOpenEndedOutput
{
public:
    virtual ~IOpenEndedOutput() = default;
    virtual bool IsOpenEnded() const = 0;
};

// True when the destination (a buffer or an iterator) declares itself open.
template <class T>
bool IsOpenEndedOutput(const T& destination)
{
    const auto* output = dynamic_cast<const IOpenEndedOutput*>(&destination);
    return output && output->IsOpenEnded();
}

} // namespace SL
