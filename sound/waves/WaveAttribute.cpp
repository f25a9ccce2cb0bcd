/*
 * Builds, copies, compares and repairs the values behind a wave. Copying clones the loop and the
 * envelope, and assignment reuses that copy through swap. Both pointers are dereferenced without a
 * check when copying, updating, validating and comparing, so they must never be empty; the default
 * constructor establishes this.
 */
#include "sound/waves/WaveAttribute.h"

#include <utility>

#include <boost/make_shared.hpp>

#include "sound/formats/Envelope.h"
#include "sound/waves/Loop.h"

namespace SL {

namespace {

// Also turns -0.0 and NaN into 0.
void ZeroUnlessPositive(double& value)
{
    // NaN fails every comparison, so the negated test catches it where value <= 0.0 would let it
    // through.
    if (!(value > 0.0))
        value = 0.0;
}

} // namespace

AWave::AWave() : loop(boost::make_shared<CLoop>()), envelope(boost::make_shared<CEnvelope>(CWaveFormat::NONE))
{
}

// A new field must be added here, in swap and in operator==; left out here, it would silently fall
// back to its default in every copy.
AWave::AWave(const AWave& other)
    : format(other.format), sampleRate(other.sampleRate), bitDepth(other.bitDepth), key1(other.key1),
      key2(other.key2), key3(other.key3), aux1(other.aux1), aux2(other.aux2), aux3(other.aux3),
      region(other.region), number(other.number), lines(other.lines), memo(other.memo),
      horizontalSelection(other.horizontalSelection), verticalSelection(other.verticalSelection),
      loop(other.loop->Clone()), envelope(other.envelope->Clone())
{
}

// The argument is already a complete copy on entry, so a clone that throws leaves this record
// unchanged, and self-assignment is harmless.
AWave& AWave::operator=(AWave other) noexcept
{
    swap(other);
    return *this;
}

void AWave::swap(AWave& other) noexcept
{
    std::swap(format, other.format);
    std::swap(sampleRate, other.sampleRate);
    std::swap(bitDepth, other.bitDepth);
    std::swap(key1, other.key1);
    std::swap(key2, other.key2);
    std::swap(key3, other.key3);
    std::swap(aux1, other.aux1);
    std::swap(aux2, other.aux2);
    std::swap(aux3, other.aux3);
    std::swap(region, other.region);
    std::swap(number, other.number);
    lines.swap(other.lines);
    memo.swap(other.memo);
    std::swap(horizontalSelection, other.horizontalSelection);
    std::swap(verticalSelection, other.verticalSelection);
    loop.swap(other.loop);
    envelope.swap(other.envelope);
}

void AWave::SetLines(const std::string& text)
{
    lines.clear();
    std::string::size_type start = 0;
    // "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", because start then equals the size;
    // empty text gives no lines.
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Text without a final line feed gains one: "a" set by SetLines comes back as "a\n", which splits
// into the same single line again.
std::string AWave::GetLines() const
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

void AWave::Update()
{
    for (double* value : {&sampleRate, &key1, &key2, &key3, &aux1, &aux2, &aux3})
        ZeroUnlessPositive(*value);
    if (number < 0)
        number = 0;
    loop->Update();
    envelope->Update();
}

bool AWave::IsValid() const
{
    for (double value : {sampleRate, key1, key2, key3, aux1, aux2, aux3}) {
        if (!(value >= 0.0))
            return false;
    }
    return number >= 0 && loop->IsValid() && envelope->IsValid();
}

bool operator==(const AWave& a, const AWave& b)
{
    // Without this shortcut a record holding NaN would differ from itself.
    if (&a == &b)
        return true;
    return a.format.GetValue() == b.format.GetValue() && a.sampleRate == b.sampleRate
        && a.bitDepth.GetValue() == b.bitDepth.GetValue() && a.key1 == b.key1 && a.key2 == b.key2
        && a.key3 == b.key3 && a.aux1 == b.aux1 && a.aux2 == b.aux2 && a.aux3 == b.aux3 && a.region == b.region
        && a.number == b.number && a.lines == b.lines && a.memo == b.memo
        && a.horizontalSelection.first == b.horizontalSelection.first
        && a.horizontalSelection.second == b.horizontalSelection.second
        && a.verticalSelection.first == b.verticalSelection.first
        && a.verticalSelection.second == b.verticalSelection.second && a.envelope->Equals(*b.envelope)
        && a.loop->Equals(*b.loop);
}

} // namespace SL
