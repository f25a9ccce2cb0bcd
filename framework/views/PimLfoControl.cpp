/*
 * Turns six selection indices into a preview curve and paints it. Refresh does the computing: it
 * scales the indices to seconds, hertz and pixels, has MakeWaveForm build one wave form object,
 * samples it once per pixel column and blends each sample towards the centre row with a fader.
 * Draw reads only the stored curve and markers, so a changed value shows after the next Refresh.
 * The random wave forms draw from the C library's shared generator, so their picture depends on
 * the order in which the columns are evaluated.
 */
#include "framework/views/PimLfoControl.h"

#include "framework/core/PimTextWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimCurveColors.h"
#include "framework/views/PimNamedTags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace {

// The picture spans this many seconds.
constexpr double kSeconds = 1.125;
// The rectangle comes from a script, so Refresh stops after this many columns instead of reserving
// memory for billions of points.
constexpr std::int64_t kMaxColumns = 1 << 16;

// Halves away from zero.
double Nearest(double value) { return std::round(value); }

std::int32_t ToInt32(double value) {
    // Only NaN differs from itself. std::clamp would let it through, and casting it to an integer
    // is undefined.
    if (!(value == value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// The phase moved by whole steps of 2 into [low, low + 2).
double WrapPhase(double phase, double low) {
    // std::fmod keeps the sign of its first operand, so a phase below low needs one more step of
    // 2. With phase 0.25 and low 0.5 the remainder is -0.25, which becomes 1.75, and the result is
    // 2.25.
    const double wrapped = std::fmod(phase - low, 2.0);
    return low + (wrapped < 0.0 ? wrapped + 2.0 : wrapped);
}

// -1.00 .. 1.00 in steps of 0.01 from the C library's generator.
double RandomLevel() { return (std::rand() % 201 - 100) / 100.0; }

}  // namespace

// ---- wave forms ----

double CPimLfoControl::CSin::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    return m_offset + m_amplitude * std::sin(2.0 * std::numbers::pi * m_frequency * (x - m_start));
}

double CPimLfoControl::CSaw::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    // The doubled frequency makes one period 2 wide, so p runs from 0 up to 2 and p - 1 covers the
    // levels from -1 to just under 1.
    const double p = WrapPhase(2.0 * m_frequency * (x - m_start), 0.0);
    return m_offset + m_amplitude * (m_rising ? p - 1.0 : 1.0 - p);
}

double CPimLfoControl::CTrapezoid::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    const double h = m_halfWidth;
    // Wrapping from h instead of 0 keeps the rising ramp in one piece across the period's end. For
    // a triangle h is 0.5: phase 0 wraps to 2.0, in the middle of that ramp, so the wave starts at
    // level 0.
    const double p = WrapPhase(2.0 * m_frequency * (x - m_start), h);
    double value = 0.0;
    if (p < 1.0 - h) {
        value = 1.0;
    } else if (p < 1.0 + h) {
        value = 1.0 - (p - (1.0 - h)) * 2.0 / (2.0 * h);
    } else if (p < 2.0 - h) {
        value = -1.0;
    } else {
        // A square has h = 0, which leaves both ramps empty. p is then below 2, so neither
        // division by 2h is reached.
        value = (p - (2.0 - h)) * 2.0 / (2.0 * h) - 1.0;
    }
    return m_offset + m_amplitude * value;
}

double CPimLfoControl::CBend::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    // The fraction of the first period that has passed. Both directions end at level 0, so the
    // curve meets the constant offset without a jump.
    const double q = (x - m_start) * m_frequency;
    if (q >= 1.0) {
        return m_offset;
    }
    return m_offset + m_amplitude * (m_upward ? q - 1.0 : 1.0 - q);
}

CPimLfoControl::CChaos::CChaos(double amplitude, double frequency, double start, double offset)
    : CWaveForm(amplitude, frequency, start, offset) {
    // The seed is shared by the whole process: making this object restarts the sequence for every
    // other user of std::rand as well.
    std::srand(1);
}

double CPimLfoControl::CChaos::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    // The level depends on how many numbers were drawn before and not on x, so asking twice for
    // one column gives two answers.
    return m_offset + m_amplitude * RandomLevel();
}

CPimLfoControl::CRandom::CRandom(double amplitude, double frequency, double start, double offset)
    : CWaveForm(amplitude, frequency, start, offset) {
    std::srand(1);
    // Evaluate needs both ends of a line from the first call on, hence two points. The first fixes
    // the start at level 0.
    m_points.push_back({0.0, 0.0});
    m_points.push_back(Next(m_points.back()));
}

// Makes the point that follows the given one. The frequency is one over the period in pixels, so
// dividing by it scales the fraction to pixels: with a period of 40 the step is 2 to 40 pixels.
// The step is drawn before the level, and swapping the two draws would change the picture.
CPimLfoControl::CRandom::CPoint CPimLfoControl::CRandom::Next(const CPoint& point) const {
    // A fraction of a period: in integers it would be 0 and put two points at one x.
    const double step = (std::rand() % 96 + 5) / 100.0 / m_frequency;
    const double level = RandomLevel();
    return {point.x + step, level};
}

double CPimLfoControl::CRandom::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    const double u = x - m_start;
    // Points may lie closer than a pixel at high rates: one new point would leave u
    // beyond the line's end and extrapolate past the levels' range.
    while (u > m_points.back().x) {
        m_points.push_back(Next(m_points.back()));
    }
    // Only the newest line is used, so x must not decrease between calls. An x before that line
    // would be extrapolated backwards. The least step of 5 % of a period keeps the divisor below
    // from being 0.
    const CPoint& from = m_points[m_points.size() - 2];
    const CPoint& to = m_points.back();
    const double level = from.y + (to.y - from.y) * (u - from.x) / (to.x - from.x);
    return m_offset + m_amplitude * level;
}

CPimLfoControl::CSampleHold::CSampleHold(double amplitude, double frequency, double start, double offset)
    : CWaveForm(amplitude, frequency, start, offset) {
    std::srand(1);
}

double CPimLfoControl::CSampleHold::Evaluate(double x) {
    if (x < m_start) {
        return 0.0;
    }
    const double period = std::trunc((x - m_start) * m_frequency);
    // The number of the period since the start. The clamp keeps the cast within range, as
    // converting a larger double would be undefined.
    const auto k = static_cast<std::int64_t>(std::clamp(period, -1e15, 1e15));
    auto found = m_levels.find(k);
    if (found == m_levels.end()) {
        // The level is drawn on the first visit to a period and kept, so all columns of that
        // period share it.
        found = m_levels.emplace(k, RandomLevel()).first;
    }
    return m_offset + m_amplitude * found->second;
}

double CPimLfoControl::CFader::Evaluate(double x) {
    if (x < m_x0) {
        return m_y0;
    }
    if (x >= m_x1) {
        return m_y1;
    }
    // Reached only with x0 <= x < x1, so the divisor is positive. With a fade time of 0 both ends
    // coincide and the two tests above cover every x.
    return ((x - m_x0) * m_y1 + (m_x1 - x) * m_y0) / (m_x1 - m_x0);
}

std::unique_ptr<CPimLfoControl::IWaveForm> CPimLfoControl::MakeWaveForm(std::int32_t index, double amplitude,
                                                                        double frequency, double start,
                                                                        double offset) {
    const double a = amplitude;
    const double f = frequency;
    const double s = start;
    const double o = offset;
    switch (index) {
    case 0:
        return std::make_unique<CSin>(a, f, s, o);
    case 1:
        return std::make_unique<CTrapezoid>(a, f, s, o, 0.0, 1.0);
    case 2:
        return std::make_unique<CSaw>(a, f, s, o, true);
    case 3:
        return std::make_unique<CSaw>(a, f, s, o, false);
    case 4:
        return std::make_unique<CTrapezoid>(a, f, s, o, 1.0, 1.0);
    case 5:
        return std::make_unique<CRandom>(a, f, s, o);
    case 6:
        return std::make_unique<CBend>(a, f, s, o, true);
    case 7:
        return std::make_unique<CBend>(a, f, s, o, false);
    case 8:
        return std::make_unique<CTrapezoid>(a, f, s, o, 1.0, 2.0);
    case 9:
        return std::make_unique<CSampleHold>(a, f, s, o);
    case 10:
        return std::make_unique<CChaos>(a, f, s, o);
    default:
        // Refresh uses the result without a null check, so its test for 0 .. 10 has to match the
        // cases here.
        return nullptr;
    }
}

// ---- the control ----

CPimLfoControl::CPimLfoControl() : m_drawer(PimCreateGraphDrawer()) {}

CPimLfoControl::~CPimLfoControl() = default;

const std::string& CPimLfoControl::GetTypeName() const {
    static const std::string name = "lfo";
    return name;
}

bool CPimLfoControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    static constexpr const char* kNames[] = {"waveFormValueRef",  "rateValueRef",     "offsetValueRef",
                                             "delayTimeValueRef", "fadeModeValueRef", "fadeTimeValueRef"};
    for (const std::optional<std::string>& name : PimTakeNamedTags(tags, kNames)) {
        // A missing tag leaves no gap: the later references move up and the count falls short,
        // which Create tests.
        if (name) {
            m_references.emplace_back(*name);
        }
    }
    return true;
}

bool CPimLfoControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create LFO control %s.\n", GetName().c_str());
        return false;
    }
    // Refresh reads the values by position, 0 to 5 in the order of kNames. With one missing it
    // would take, say, the delay for the offset.
    if (m_references.size() != 6) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference for LFO control %s.\n",
                        GetName().c_str());
        return false;
    }
    return true;
}

void CPimLfoControl::Refresh() {
    const auto index = [this](std::int32_t reference) -> std::int64_t {
        const CPimValue* value = GetValue(reference);
        // A value that cannot be reached counts as index 0, so Refresh still yields a picture.
        return value ? value->GetIndex() : 0;
    };
    const std::int64_t waveForm = index(0);
    const std::int64_t rate = index(1);
    const std::int64_t offset = index(2);
    const std::int64_t delay = index(3);
    const std::int64_t fadeMode = index(4);
    const std::int64_t fadeTime = index(5);

    // The curve keeps one pixel clear of each edge. The sums are made in 64 bits because the
    // corners may lie near the ends of the 32-bit range.
    const std::int64_t px0 = static_cast<std::int64_t>(m_rect.left) + 1;
    // One point per column: a script's size must not make the curve huge. No screen
    // is this wide.
    const std::int64_t px1 = std::min(static_cast<std::int64_t>(m_rect.right) - 1, px0 + kMaxColumns);
    const std::int64_t py0 = static_cast<std::int64_t>(m_rect.bottom) - 1;
    const std::int64_t py1 = static_cast<std::int64_t>(m_rect.top) + 1;
    const std::int64_t centre = (py0 + py1) / 2;
    const double columns = static_cast<double>(px1 - px0);

    // Indices 0 to 127 become 0 to 0.5 seconds. With both at 127 the delay ends at 0.5 and the
    // fade at 1.0, still within the picture.
    const double d = static_cast<double>(delay) * 0.5 / 127.0;
    const double e = d + static_cast<double>(fadeTime) * 0.5 / 127.0;
    const auto marker = [&](double seconds) {
        const double x = Nearest(static_cast<double>(px0) + seconds * columns / kSeconds);
        // A very narrow rectangle puts px1 left of px0. std::clamp needs ordered bounds, hence the
        // std::max.
        return ToInt32(std::clamp(x, static_cast<double>(px0), static_cast<double>(std::max(px0, px1))));
    };
    // The markers are set and the old curve dropped before the test that may return early, so Draw
    // then shows the markers and no stale curve.
    m_delayMarker = marker(d);
    m_fadeEndMarker = marker(e);
    m_curve.clear();
    m_period = 0;

    // Rates above 127 fall back from 32 Hz to 2 Hz at 149; beyond, the frequency
    // turns negative (never 0) and the period takes its least, 4 pixels. A wave form
    // or fade mode that does not exist, or a control without a column to draw in,
    // has no curve.
    const std::int64_t folded = rate < 128 ? rate : (149 - rate) * 127 / 21;
    // Rate 0 gives 2 Hz and 127 gives 32 Hz. Rate 138 folds to 11 * 127 / 21 = 66 in integers,
    // about 17.6 Hz.
    const double frequency = 2.0 + static_cast<double>(folded) * 30.0 / 127.0;
    if (columns <= 0.0 || waveForm < 0 || waveForm > 10 || fadeMode < 0 || fadeMode > 3) {
        return;
    }
    // The period is rounded to whole pixels. 225 columns at 2 Hz give 225 / 2.25 = 100 pixels, at
    // 32 Hz 6.25, rounded to 6.
    const double period = std::max(Nearest(columns / (frequency * kSeconds)), 4.0);
    m_period = ToInt32(period);
    // A quarter of the height, and negative because py1 is the upper row: level +1 thus goes up on
    // the screen. With py0 = 101 and py1 = 1 it is -25.
    const double amplitude = static_cast<double>((py1 - py0) * 100 / 400);
    // The row the wave swings around. With the same numbers the centre is 51, and offsets 0, 2 and
    // 4 give rows 76, 51 and 26. The swing of 25 then just stays within 1 to 101.
    const double row = static_cast<double>(centre) -
                       Nearest(static_cast<double>(py1 - py0) * static_cast<double>(100 - 50 * offset) / 400.0);
    const std::unique_ptr<IWaveForm> wave = MakeWaveForm(static_cast<std::int32_t>(waveForm), amplitude, 1.0 / period,
                                                         static_cast<double>(px0), row);
    // Modes 0 and 2 grow from nothing to full size, 1 and 3 shrink from full size to nothing.
    const bool fadeIn = fadeMode == 0 || fadeMode == 2;
    CFader fader(d, e, fadeIn ? 0.0 : 1.0, fadeIn ? 1.0 : 0.0);
    const double c = static_cast<double>(centre);
    // In a rectangle too low for both insets py1 lies below py0, so the bounds are put in order
    // for std::clamp.
    const double top = static_cast<double>(std::min(py1, py0));
    const double bottom = static_cast<double>(std::max(py1, py0));
    m_curve.reserve(static_cast<std::size_t>(px1 - px0));
    // The columns must go from left to right: CRandom only moves forward, and the other random
    // forms take their numbers in this order.
    for (std::int64_t x = px0; x < px1; ++x) {
        const double t = static_cast<double>(x - px0) * kSeconds / columns;
        const double y = std::clamp(Nearest(wave->Evaluate(static_cast<double>(x))), top, bottom);
        // The fade scales the distance from the centre row, so the offset fades too and factor 0
        // gives a flat line there. Row 26 at factor 0.5 around 51 gives 38.5, rounded to 39.
        m_curve.push_back({ToInt32(static_cast<double>(x)), ToInt32(Nearest(c + fader.Evaluate(t) * (y - c)))});
    }
}

void CPimLfoControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_drawer || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    // Wide pens reach one pixel past a curve on the edge. Lines end on the last pixel
    // inside (our lines include their end point).
    m_drawer->BeginClip(drawInfo, m_rect);
    m_drawer->FillRect(drawInfo, m_rect, kPimCurveBackground);
    // Adding the two edges in 32 bits could overflow.
    const std::int32_t middle = static_cast<std::int32_t>((static_cast<std::int64_t>(m_rect.top) + m_rect.bottom) / 2);
    m_drawer->lineStyle = CPimGraphDrawer::kSolid;
    m_drawer->MoveTo(drawInfo, {m_rect.left, middle});
    m_drawer->LineTo(drawInfo, {CPimRect::PimWrapAdd(m_rect.right, -1), middle}, 1, kPimCurveAxis);
    for (const std::int32_t x : {m_delayMarker, m_fadeEndMarker}) {
        m_drawer->MoveTo(drawInfo, {x, m_rect.top});
        m_drawer->LineTo(drawInfo, {x, CPimRect::PimWrapAdd(m_rect.bottom, -1)}, 1, kPimCurveAxis);
    }
    if (!m_curve.empty()) {
        // The wide, dimmer line goes first so that the thin one stays visible on top of it.
        m_drawer->DrawPolyline(drawInfo, m_curve, 3, kPimCurveBackground.Interpolate(kPimCurveLine, kPimCurveGlow));
        m_drawer->DrawPolyline(drawInfo, m_curve, 1, kPimCurveLine);
    }
    m_drawer->EndClip(drawInfo);
}
