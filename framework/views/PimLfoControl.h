#pragma once

#include "framework/core/PimGraphDrawer.h"
#include "framework/views/PimControl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A preview of a low-frequency oscillator over 1.125 seconds: its wave form at its
// rate and offset, faded in or out after a delay, with markers where the delay and
// the fade end. Values (selection indices): wave form 0 .. 10, rate, offset 0 .. 4,
// delay time 0 .. 127, fade mode 0 .. 3, fade time 0 .. 127.
class CPimLfoControl : public CPimControl {
public:
    class IWaveForm {
    public:
        virtual ~IWaveForm() = default;
        virtual double Evaluate(double x) = 0;
    };

    // x in pixels; 0 before the start.
    class CWaveForm : public IWaveForm {
    public:
        CWaveForm(double amplitude, double frequency, double start, double offset)
            : m_amplitude(amplitude), m_frequency(frequency), m_start(start), m_offset(offset) {}

    protected:
        double m_amplitude;
        double m_frequency;
        double m_start;
        double m_offset;
    };

    class CSin : public CWaveForm {
    public:
        using CWaveForm::CWaveForm;
        double Evaluate(double x) override;
    };

    class CSaw : public CWaveForm {
    public:
        CSaw(double amplitude, double frequency, double start, double offset, bool rising)
            : CWaveForm(amplitude, frequency, start, offset), m_rising(rising) {}
        double Evaluate(double x) override;

    private:
        bool m_rising;
    };

    // +1, a falling ramp, -1, a rising ramp; the ramps' half-width comes from the two
    // widths (0, 1 a triangle, 1, 1 a square, 1, 2 a trapezoid).
    class CTrapezoid : public CWaveForm {
    public:
        CTrapezoid(double amplitude, double frequency, double start, double offset, double width1, double width2)
            : CWaveForm(amplitude, frequency, start, offset), m_halfWidth((width2 - width1) * 0.5 / width2) {}
        double Evaluate(double x) override;

    private:
        double m_halfWidth;
    };

    // One ramp over the first period, then the offset.
    class CBend : public CWaveForm {
    public:
        CBend(double amplitude, double frequency, double start, double offset, bool upward)
            : CWaveForm(amplitude, frequency, start, offset), m_upward(upward) {}
        double Evaluate(double x) override;

    private:
        bool m_upward;
    };

    // A new random level at every call. The random forms seed the C library's
    // generator with 1 when made, so a picture repeats.
    class CChaos : public CWaveForm {
    public:
        CChaos(double amplitude, double frequency, double start, double offset);
        double Evaluate(double x) override;
    };

    // Straight lines between random levels 5 % to 100 % of a period apart.
    class CRandom : public CWaveForm {
    public:
        CRandom(double amplitude, double frequency, double start, double offset);
        double Evaluate(double x) override;

    private:
        struct CPoint {
            double x;
            double y;
        };
        CPoint Next(const CPoint& point) const;
        std::vector<CPoint> m_points;
    };

    // One random level per period.
    class CSampleHold : public CWaveForm {
    public:
        CSampleHold(double amplitude, double frequency, double start, double offset);
        double Evaluate(double x) override;

    private:
        std::map<std::int64_t, double> m_levels;
    };

    // y0 before x0, y1 from x1 on, a straight line between.
    class CFader : public IWaveForm {
    public:
        CFader(double x0, double x1, double y0, double y1) : m_x0(x0), m_x1(x1), m_y0(y0), m_y1(y1) {}
        double Evaluate(double x) override;

    private:
        double m_x0;
        double m_x1;
        double m_y0;
        double m_y1;
    };

    CPimLfoControl();
    ~CPimLfoControl() override;

    const std::string& GetTypeName() const override;
    // "waveFormValueRef", "rateValueRef", "offsetValueRef", "delayTimeValueRef",
    // "fadeModeValueRef", "fadeTimeValueRef", appended in that order.
    bool Read(CPimTags& tags) override;
    bool Create(CPimPanel* parent) override;
    void Draw(const CDrawInfo& drawInfo) override;
    void Refresh() override;

    // One point per pixel column; empty when the values give no curve.
    const CPimPoints& GetCurve() const { return m_curve; }
    std::int32_t GetDelayMarker() const { return m_delayMarker; }
    std::int32_t GetFadeEndMarker() const { return m_fadeEndMarker; }
    // The period in pixels of the last refresh (0 without a curve).
    std::int32_t GetPeriod() const { return m_period; }

    // The wave form of an index, null outside 0 .. 10.
    static std::unique_ptr<IWaveForm> MakeWaveForm(std::int32_t index, double amplitude, double frequency,
                                                   double start, double offset);

private:
    std::unique_ptr<CPimGraphDrawer> m_drawer;
    CPimPoints m_curve;
    std::int32_t m_delayMarker = 0;
    std::int32_t m_fadeEndMarker = 0;
    std::int32_t m_period = 0;
};
