#include "sound/waves/Wave.h"

namespace SL {

namespace {

using Selection = CEntityCollection<>;

// (Wave, any, flags), optionally with one sub-entity node below it.
Selection WavePattern(std::int32_t flags)
{
    Selection pattern;
    pattern.AddWave(-1).SetAllFlags(flags);
    return pattern;
}

Selection SubEntityPattern(std::int32_t type, std::int32_t index)
{
    Selection pattern;
    pattern.AddWave(-1).Append({type, index, 0});
    return pattern;
}

// What the part of the wave selection below a sub-entity names, rooted at
// the sub-entity itself; the whole sub-entity when the selection named the
// whole wave. Empty (the root alone) when nothing below the wave is named.
Selection SubSelection(const Selection& wave, std::int32_t type, std::int32_t index)
{
    const Selection pattern = SubEntityPattern(type, index);
    if (!wave.Matches(pattern))
        return {};
    Selection part = wave.Restrict(pattern);
    if (part.NodeCount() == 1) {
        Selection whole;
        whole.Append({type, index, 0});
        return whole;
    }
    part.SelectType(type);
    return part;
}

} // namespace

std::string WaveChangeFlagsToString(std::int32_t flags)
{
    std::string text = EntityChangeFlagsToText(flags);
    if (flags & WaveChangeFlag::HorizontalSelection)
        text += "(HorizontalSelection)";
    if (flags & WaveChangeFlag::VerticalSelection)
        text += "(VerticalSelection)";
    return text;
}

void IWave::Assign(const IWave& source, const CEntityCollection<>& selection)
{
    const Selection wholeWave = WavePattern(0);
    const Selection wave = selection.NodeCount() == 1 ? wholeWave : selection.Restrict(wholeWave);
    if (wave.NodeCount() == 1)
        return;

    const std::int32_t selections = WaveChangeFlag::HorizontalSelection | WaveChangeFlag::VerticalSelection;
    if (wave.Matches(WavePattern(~selections))) {
        CopyAttributes(*this, source);
        SetSampleRate(source.GetSampleRate());
        SetBitDepth(source.GetBitDepth());
        SetKey1(source.GetKey1());
        SetKey2(source.GetKey2());
        SetKey3(source.GetKey3());
        SetAux1(source.GetAux1());
        SetAux2(source.GetAux2());
        SetAux3(source.GetAux3());
        SetRegion(source.GetRegion());
        SetNumber(source.GetNumber());
        SetLines(source.GetLines());
        SetMemo(source.GetMemo());
    }
    if (wave.Matches(WavePattern(WaveChangeFlag::HorizontalSelection)))
        SetHorizontalSelection(source.GetHorizontalSelection());
    if (wave.Matches(WavePattern(WaveChangeFlag::VerticalSelection)))
        SetVerticalSelection(source.GetVerticalSelection());

    const Selection channels = SubSelection(wave, EntityType::Channel, -1);
    // Every channel pair takes the whole channel part: a channel's index in
    // the selection does not choose which channel receives it.
    if (channels.NodeCount() > 1)
        GetChannelCollectionObject()->AssignChannels(*source.GetChannelCollectionObject(), channels);
    const Selection envelope = SubSelection(wave, EntityType::Envelope, 0);
    if (envelope.NodeCount() > 1)
        GetEnvelopeObject()->Assign(*source.GetEnvelopeObject(), envelope);
    const Selection loop = SubSelection(wave, EntityType::Loop, 0);
    if (loop.NodeCount() > 1)
        GetLoopObject()->Assign(*source.GetLoopObject(), loop);
}

} // namespace SL
