/*
 * Derives a loop's lengths, ranges and whole-frame indices from its stored positions, and keeps
 * those positions in a record that each CLoop holds for itself. The ILoop methods work through the
 * virtual getters and setters and store nothing of their own. Setters only store; Update
 * normalises the record and then passes the loop to the domain's loop description, so it belongs
 * after a group of changes or an Assign. RoundFrames calls it itself.
 */
#include "sound/waves/Loop.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "sound/formats/Domain.h"
#include "sound/formats/Rounding.h"

namespace SL {

namespace {

// The subtraction is done in 64 bits because it can overflow 32: 2147483647 minus -2147483647 is
// 4294967294, which is clamped to 2147483647.
std::int32_t SaturatedDifference(std::int32_t to, std::int32_t from)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{to} - from, -2147483647, 2147483647));
}

CEntityCollection<> LoopPattern(std::int32_t flags)
{
    CEntityCollection<> pattern;
    pattern.AddLoop(0).SetAllFlags(flags);
    return pattern;
}

} // namespace

std::string LoopChangeFlagsToString(std::int32_t flags)
{
    std::string text = EntityChangeFlagsToText(flags);
    if (flags & LoopChangeFlag::LoopFrame)
        text += "(LoopFrame)";
    if (flags & LoopChangeFlag::JumpFrame)
        text += "(JumpFrame)";
    if (flags & LoopChangeFlag::CurrentFrame)
        text += "(CurrentFrame)";
    return text;
}

// --- ILoop: everything derived from the stored values ----------------------

double ILoop::GetPlayLength() const { return GetLoopEndFrame() - GetStartFrame(); }
// Nothing is clamped: a loop start of 10 and a loop end of 4, set without an Update, give -6.
double ILoop::GetLoopLength() const { return GetLoopEndFrame() - GetLoopStartFrame(); }
double ILoop::GetLeadLength() const { return GetJumpFrame() - GetStartFrame(); }
double ILoop::GetJumpLength() const { return GetLoopEndFrame() - GetJumpFrame(); }

CValuePair ILoop::GetPlayRange() const { return {GetStartFrame(), GetLoopEndFrame()}; }
CValuePair ILoop::GetLoopRange() const { return {GetLoopStartFrame(), GetLoopEndFrame()}; }
CValuePair ILoop::GetLeadRange() const { return {GetStartFrame(), GetJumpFrame()}; }
CValuePair ILoop::GetJumpRange() const { return {GetJumpFrame(), GetLoopEndFrame()}; }

std::int32_t ILoop::GetStartIndex() const { return RoundToInt32(GetStartFrame()); }
std::int32_t ILoop::GetJumpIndex() const { return RoundToInt32(GetJumpFrame()); }
std::int32_t ILoop::GetLoopStartIndex() const { return RoundToInt32(GetLoopStartFrame()); }
std::int32_t ILoop::GetLoopEndIndex() const { return RoundToInt32(GetLoopEndFrame()); }
std::int32_t ILoop::GetCurrentIndex() const { return RoundToInt32(GetCurrentFrame()); }

// Counts subtract rounded positions and do not round the length: 0.5 to 2.4 becomes 1 to 2, so 1
// frame, although the length is 1.9.
std::int32_t ILoop::GetPlayFrameCount() const { return SaturatedDifference(GetLoopEndIndex(), GetStartIndex()); }
std::int32_t ILoop::GetLoopFrameCount() const { return SaturatedDifference(GetLoopEndIndex(), GetLoopStartIndex()); }
std::int32_t ILoop::GetLeadFrameCount() const { return SaturatedDifference(GetJumpIndex(), GetStartIndex()); }
std::int32_t ILoop::GetJumpFrameCount() const { return SaturatedDifference(GetLoopEndIndex(), GetJumpIndex()); }

CLocationRange ILoop::GetPlayIndexRange() const { return {GetStartIndex(), GetLoopEndIndex()}; }
CLocationRange ILoop::GetLoopIndexRange() const { return {GetLoopStartIndex(), GetLoopEndIndex()}; }
CLocationRange ILoop::GetLeadIndexRange() const { return {GetStartIndex(), GetJumpIndex()}; }
CLocationRange ILoop::GetJumpIndexRange() const { return {GetJumpIndex(), GetLoopEndIndex()}; }

void ILoop::RoundFrames()
{
    SetStartFrame(GetStartIndex());
    SetJumpFrame(GetJumpIndex());
    SetLoopStartFrame(GetLoopStartIndex());
    SetLoopEndFrame(GetLoopEndIndex());
    SetCurrentFrame(GetCurrentIndex());
    // Update comes last so that normalising sees all five rounded positions together, not a mix of
    // old and new ones.
    Update();
}

void ILoop::Assign(const ILoop& source, const CEntityCollection<>& selection)
{
    const CEntityCollection<> whole = LoopPattern(0);
    // A node count of 1 stands for an empty selection, which is widened to the whole loop.
    const CEntityCollection<> part = selection.NodeCount() == 1 ? whole : selection.Restrict(whole);
    // After the restriction the same count means that the selection names nothing of a loop, so
    // nothing is copied.
    if (part.NodeCount() == 1)
        return;
    if (!part.Matches(LoopPattern(-1)))
        return;
    CopyAttributes(*this, source);
    SetStartFrame(source.GetStartFrame());
    SetJumpFrame(source.GetJumpFrame());
    SetLoopStartFrame(source.GetLoopStartFrame());
    SetLoopEndFrame(source.GetLoopEndFrame());
    SetCurrentFrame(source.GetCurrentFrame());
    SetPointAX(source.GetPointAX());
    SetPointBX(source.GetPointBX());
    SetPointAY(source.GetPointAY());
    SetPointBY(source.GetPointBY());
    SetLoopMode(source.GetLoopMode());
    SetLoopParameter(source.GetLoopParameter());
}

// --- CLoop -----------------------------------------------------------------

CLoop::CLoop() : m_loop(boost::make_shared<ALoop>())
{
    // Normalising comes first, so the description is handed consistent values.
    m_loop->Normalize();
    GetDomain().GetLoopDescription().Update(*this);
}

// Copying the pointer would let both loops change one record, so the copy gets a new ALoop.
CLoop::CLoop(const CLoop& other)
    : CEntityMixin(other), m_loop(boost::make_shared<ALoop>(*other.m_loop))
{
}

// The argument is already a full copy, so a failed allocation leaves this loop untouched and
// self-assignment works.
CLoop& CLoop::operator=(CLoop other) noexcept
{
    swap(other);
    return *this;
}

// Only pointers to the loop records change hands: a reference obtained from GetAttribute then
// shows the other loop's values.
void CLoop::swap(CLoop& other) noexcept
{
    m_entity.swap(other.m_entity);
    m_loop.swap(other.m_loop);
}

// The caller owns the returned object.
CLoop* CLoop::Clone() const
{
    return new CLoop(*this);
}

bool CLoop::Equals(const CObject& other) const
{
    const auto* loop = dynamic_cast<const CLoop*>(&other);
    return loop != nullptr && HasEqualEntityAttributes(*loop) && *m_loop == *loop->m_loop;
}

void CLoop::Update()
{
    m_loop->Normalize();
    GetDomain().GetLoopDescription().Update(*this);
}

bool CLoop::IsValid() const
{
    // The description is asked only when the record passes its own check.
    return m_loop->IsValid() && GetDomain().GetLoopDescription().IsValid(*this);
}

} // namespace SL
