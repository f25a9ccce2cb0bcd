#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sound/formats/Entity.h"
#include "sound/formats/EntityCollection.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/SelectionRange.h"
#include "sound/waves/LoopAttribute.h"
#include "sound/waves/LoopMode.h"

namespace SL {

// Change flags of a loop, beside the ones every entity has.
struct LoopChangeFlag
{
    enum : std::int32_t { JumpFrame = 0x20, LoopFrame = 0x40, CurrentFrame = 0x100 };
};

// The entity text, then "(LoopFrame)", "(JumpFrame)", "(CurrentFrame)".
std::string LoopChangeFlagsToString(std::int32_t flags);

// A wave's loop: where playback starts, which frames repeat and how.
// Setters store what they are given; Update makes the loop consistent again.
class ILoop : public IEntity
{
public:
    ILoop* Clone() const override = 0;

    virtual void SetStartFrame(double frame) = 0;
    virtual void SetJumpFrame(double frame) = 0;
    virtual void SetLoopStartFrame(double frame) = 0;
    virtual void SetLoopEndFrame(double frame) = 0;
    virtual void SetCurrentFrame(double frame) = 0;
    // Index 0..4: start, jump, loop start, loop end, current; others do nothing.
    virtual void SetValue(std::int32_t index, double value) = 0;
    virtual double GetStartFrame() const = 0;
    virtual double GetJumpFrame() const = 0;
    virtual double GetLoopStartFrame() const = 0;
    virtual double GetLoopEndFrame() const = 0;
    virtual double GetCurrentFrame() const = 0;
    virtual double GetValue(std::int32_t index) const = 0;

    // Lengths and ranges between the positions as stored.
    virtual double GetPlayLength() const;
    virtual double GetLoopLength() const;
    virtual double GetLeadLength() const;
    virtual double GetJumpLength() const;
    virtual CValuePair GetPlayRange() const;
    virtual CValuePair GetLoopRange() const;
    virtual CValuePair GetLeadRange() const;
    virtual CValuePair GetJumpRange() const;

    // Positions rounded half away from zero to whole frames, clamped to
    // +-2147483647.
    virtual std::int32_t GetStartIndex() const;
    virtual std::int32_t GetJumpIndex() const;
    virtual std::int32_t GetLoopStartIndex() const;
    virtual std::int32_t GetLoopEndIndex() const;
    virtual std::int32_t GetCurrentIndex() const;

    // Differences of the whole-frame positions, saturated to +-2147483647
    // (two clamped positions can lie 2^32 - 2 frames apart).
    virtual std::int32_t GetPlayFrameCount() const;
    virtual std::int32_t GetLoopFrameCount() const;
    virtual std::int32_t GetLeadFrameCount() const;
    virtual std::int32_t GetJumpFrameCount() const;
    virtual CLocationRange GetPlayIndexRange() const;
    virtual CLocationRange GetLoopIndexRange() const;
    virtual CLocationRange GetLeadIndexRange() const;
    virtual CLocationRange GetJumpIndexRange() const;

    // Moves every position onto its whole frame, then updates.
    virtual void RoundFrames();

    virtual void SetPointAX(double x) = 0;
    virtual void SetPointBX(double x) = 0;
    virtual void SetPointAY(double y) = 0;
    virtual void SetPointBY(double y) = 0;
    virtual double GetPointAX() const = 0;
    virtual double GetPointBX() const = 0;
    virtual double GetPointAY() const = 0;
    virtual double GetPointBY() const = 0;
    virtual void SetLoopMode(const CLoopMode& mode) = 0;
    virtual CLoopMode GetLoopMode() const = 0;
    virtual void SetLoopParameter(double value) = 0;
    virtual double GetLoopParameter() const = 0;

    // Copies from source what the selection names. An empty selection, or
    // any loop id of index 0 or -1, copies every value; the loop's own flags
    // select nothing finer. Nothing is normalised here.
    void Assign(const ILoop& source, const CEntityCollection<>& selection);
};

class CLoop : public CEntityMixin<ILoop>
{
public:
    // A default loop, normalised and handed to the domain's loop description.
    CLoop();
    // Copies both records; the domain is not told.
    CLoop(const CLoop& other);
    CLoop& operator=(CLoop other) noexcept;
    void swap(CLoop& other) noexcept;

    CLoop* Clone() const override;
    // True only for another CLoop with equal entity attributes and values.
    bool Equals(const CObject& other) const override;

    void Update() override;
    bool IsValid() const override;

    void SetStartFrame(double frame) override { m_loop->StartFrame = frame; }
    void SetJumpFrame(double frame) override { m_loop->JumpFrame = frame; }
    void SetLoopStartFrame(double frame) override { m_loop->LoopStartFrame = frame; }
    void SetLoopEndFrame(double frame) override { m_loop->LoopEndFrame = frame; }
    void SetCurrentFrame(double frame) override { m_loop->CurrentFrame = frame; }
    void SetValue(std::int32_t index, double value) override { m_loop->SetValue(index, value); }
    double GetStartFrame() const override { return m_loop->StartFrame; }
    double GetJumpFrame() const override { return m_loop->JumpFrame; }
    double GetLoopStartFrame() const override { return m_loop->LoopStartFrame; }
    double GetLoopEndFrame() const override { return m_loop->LoopEndFrame; }
    double GetCurrentFrame() const override { return m_loop->CurrentFrame; }
    double GetValue(std::int32_t index) const override { return m_loop->GetValue(index); }

    void SetPointAX(double x) override { m_loop->PointA.x = x; }
    void SetPointBX(double x) override { m_loop->PointB.x = x; }
    void SetPointAY(double y) override { m_loop->PointA.y = y; }
    void SetPointBY(double y) override { m_loop->PointB.y = y; }
    double GetPointAX() const override { return m_loop->PointA.x; }
    double GetPointBX() const override { return m_loop->PointB.x; }
    double GetPointAY() const override { return m_loop->PointA.y; }
    double GetPointBY() const override { return m_loop->PointB.y; }
    void SetLoopMode(const CLoopMode& mode) override { m_loop->LoopMode = mode; }
    CLoopMode GetLoopMode() const override { return m_loop->LoopMode; }
    void SetLoopParameter(double value) override { m_loop->LoopParameter = value; }
    double GetLoopParameter() const override { return m_loop->LoopParameter; }

    const ALoop& GetAttribute() const { return *m_loop; }

private:
    boost::shared_ptr<ALoop> m_loop;
};

} // namespace SL
