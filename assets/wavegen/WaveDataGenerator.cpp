// Writes the drum sounds of "zt315wavE.dat": every sound is synthesized here
// from fixed parameters and a fixed-seed noise source, so each run gives the
// same bytes. Usage: zte-wavegen <output file>
//
// Looping sounds are steady inside their loop, so the tone's envelope alone
// shapes their decay. Forward loops hold a whole number of periods of every
// partial: the last frame flows into the loop's first frame like any other
// step. Sounds that never loop fade to silence by their last frame.

#include "Editor/domain/presets/SynthesisWaveTable.h"
#include "sound/formats/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using SynthesisWaves::CRow;

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = SynthesisWaves::SampleRate;
constexpr double Peak = 0.72; // of full scale

// xorshift64*: our own generator, so the noise never depends on the library.
class CNoise {
public:
    explicit CNoise(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        const std::uint64_t value = m_state * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(value >> 11) / 4503599627370496.0 - 1.0; // [-1, 1)
    }

private:
    std::uint64_t m_state;
};

// One-pole high-pass filtered noise: brighter the higher the cut-off.
class CBrightNoise {
public:
    CBrightNoise(std::uint64_t seed, double cutoff) : m_noise(seed), m_a(std::exp(-2.0 * Pi * cutoff / Rate)) {}
    double Next()
    {
        const double x = m_noise.Next();
        m_low = (1.0 - m_a) * x + m_a * m_low;
        return x - m_low;
    }

private:
    CNoise m_noise;
    double m_a;
    double m_low = 0.0;
};

struct CPartial {
    double from; // frequency at the start, Hz
    double to; // frequency once settled, Hz
    double level;
};

// What a sound is made of. Frequencies glide from `from` to `to` and settle
// at `settle` (the loop's start for looping sounds).
struct CRecipe {
    std::vector<CPartial> partials;
    double glideFrames = 1.0; // how fast the pitch falls
    double toneDecay = 1e9; // frames per e-fold of the partials
    double noiseLevel = 0.0;
    double noiseCutoff = 4000.0;
    double noiseDecay = 1e9;
    double clickLevel = 0.0; // a short noise burst at the start
    double steadyLevel = 0.0; // looping sounds: level inside the loop
};

class CSound {
public:
    CSound(const CRow& row, std::uint64_t seed) : m_row(row), m_seed(seed) {}

    std::vector<double> Render(CRecipe recipe) const
    {
        const int n = static_cast<int>(m_row.frames);
        const bool forward = m_row.loopMode == 1;
        const bool looped = m_row.loopMode == 1 || m_row.loopMode == 3;
        // Forward loops play frames LS + 1 .. last; alternating loops LS .. last.
        const int settle = !looped ? n : forward ? m_row.loopStart + 1 : m_row.loopStart;
        const int loopLength = n - settle;
        if (forward) {
            // A whole number of periods in the loop, the same partials forever.
            for (CPartial& p : recipe.partials) {
                const double cycles = std::max(1.0, std::round(p.to * loopLength / Rate));
                p.to = cycles * Rate / loopLength;
            }
        }

        std::vector<double> out(static_cast<std::size_t>(n), 0.0);
        // Phases are integrated until the sound settles, then follow the settled
        // frequency exactly; each starts where the loop's first frame sits on a
        // crest, so the wrap from the last frame is a gentle step.
        std::vector<double> offsets(recipe.partials.size(), 0.0);
        if (forward) {
            for (std::size_t k = 0; k < recipe.partials.size(); ++k)
                offsets[k] = Pi / 2.0 - PhaseAt(recipe.partials[k], recipe.glideFrames, settle);
        }
        CBrightNoise noise(m_seed, recipe.noiseCutoff);
        CNoise click(m_seed ^ 0x5A5A5A5Aull);
        for (int i = 0; i < n; ++i) {
            const double toneEnvelope = Envelope(i, settle, recipe.toneDecay, recipe.steadyLevel, looped);
            double value = 0.0;
            for (std::size_t k = 0; k < recipe.partials.size(); ++k) {
                const CPartial& p = recipe.partials[k];
                value += p.level * std::sin(PhaseAt(p, recipe.glideFrames, std::min(i, settle)) +
                                            (i > settle ? 2.0 * Pi * p.to * (i - settle) / Rate : 0.0) + offsets[k]);
            }
            value *= toneEnvelope;
            // Noise cannot repeat seamlessly: in a forward loop it has died away.
            if (recipe.noiseLevel > 0.0)
                value += recipe.noiseLevel * noise.Next() *
                         Envelope(i, settle, recipe.noiseDecay, forward ? 0.0 : recipe.steadyLevel, looped);
            if (recipe.clickLevel > 0.0 && i < 64)
                value += recipe.clickLevel * click.Next() * (1.0 - i / 64.0);
            out[static_cast<std::size_t>(i)] = value * Attack(i);
        }
        if (!looped)
            FadeOut(out);
        Normalise(out);
        return out;
    }

private:
    // The phase reached after `frames` frames of a falling pitch:
    // f(t) = to + (from - to) * exp(-t / glide), integrated in closed form.
    static double PhaseAt(const CPartial& p, double glide, int frames)
    {
        const double t = frames;
        return 2.0 * Pi / Rate * (p.to * t + (p.from - p.to) * glide * (1.0 - std::exp(-t / glide)));
    }

    // Decays from 1; a looping sound meets its steady level at the loop and
    // stays there.
    static double Envelope(int i, int settle, double decay, double steady, bool looped)
    {
        if (!looped)
            return std::exp(-i / decay);
        if (i >= settle)
            return steady;
        const double x = static_cast<double>(i) / settle;
        const double fall = std::exp(-i / decay) * (1.0 - x) * (1.0 - x);
        return steady + (1.0 - steady) * fall;
    }

    static double Attack(int i) { return i < 16 ? (i + 1) / 16.0 : 1.0; }

    static void FadeOut(std::vector<double>& out)
    {
        const std::size_t n = out.size();
        const std::size_t fade = std::max<std::size_t>(2, n / 6);
        for (std::size_t k = 0; k < fade; ++k) {
            const double w = 0.5 * (1.0 + std::cos(Pi * static_cast<double>(k) / static_cast<double>(fade - 1)));
            out[n - fade + k] *= w;
        }
        out[n - 1] = 0.0;
    }

    static void Normalise(std::vector<double>& out)
    {
        double peak = 0.0;
        for (double v : out)
            peak = std::max(peak, std::abs(v));
        if (peak > 0.0)
            for (double& v : out)
                v *= Peak / peak;
    }

    const CRow& m_row;
    std::uint64_t m_seed;
};

CRecipe Kick(double from, double to, double glide, double decay, double steady = 0.0)
{
    CRecipe r;
    r.partials = {{from, to, 1.0}, {from * 2.0, to * 2.0, 0.12}};
    r.glideFrames = glide;
    r.toneDecay = decay;
    r.clickLevel = 0.5;
    r.steadyLevel = steady;
    return r;
}

CRecipe Snare(double body, double bodyDecay, double noiseDecay, double noise, double cutoff = 1500.0)
{
    CRecipe r;
    r.partials = {{body * 1.3, body, 0.8}, {body * 2.3, body * 1.8, 0.35}};
    r.glideFrames = 300.0;
    r.toneDecay = bodyDecay;
    r.noiseLevel = noise;
    r.noiseCutoff = cutoff;
    r.noiseDecay = noiseDecay;
    return r;
}

CRecipe Tom(double from, double to, double decay, double steady = 0.0)
{
    CRecipe r;
    r.partials = {{from, to, 1.0}, {from * 1.5, to * 1.5, 0.2}};
    r.glideFrames = 1500.0;
    r.toneDecay = decay;
    r.noiseLevel = 0.15;
    r.noiseCutoff = 800.0;
    r.noiseDecay = 400.0;
    r.steadyLevel = steady;
    return r;
}

// Inharmonic partials of a struck metal plate, with a wash of bright noise.
CRecipe Metal(double base, double decay, double noise, double cutoff, double steady = 0.0)
{
    CRecipe r;
    const double ratios[] = {1.0, 1.483, 1.932, 2.546, 2.630, 3.897};
    for (double ratio : ratios)
        r.partials.push_back({base * ratio, base * ratio, 0.3});
    r.toneDecay = decay;
    r.noiseLevel = noise;
    r.noiseCutoff = cutoff;
    r.noiseDecay = decay;
    r.steadyLevel = steady;
    return r;
}

CRecipe Pitched(std::vector<CPartial> partials, double decay, double steady = 0.0, double click = 0.0)
{
    CRecipe r;
    r.partials = std::move(partials);
    r.toneDecay = decay;
    r.steadyLevel = steady;
    r.clickLevel = click;
    r.glideFrames = 200.0;
    return r;
}

CRecipe RecipeOf(std::size_t row)
{
    switch (row) {
    case 0: return Pitched({{2600.0, 700.0, 1.0}}, 260.0, 0.0, 0.3); // High Q
    case 1: { // sticks
        CRecipe r = Pitched({{2200.0, 1800.0, 0.6}, {3900.0, 3500.0, 0.3}}, 500.0, 0.0, 0.8);
        r.noiseLevel = 0.5;
        r.noiseCutoff = 2500.0;
        r.noiseDecay = 250.0;
        return r;
    }
    case 2: return Pitched({{1500.0, 1500.0, 1.0}, {3000.0, 3000.0, 0.3}}, 450.0); // metronome click
    case 3: return Pitched({{1350.0, 1350.0, 1.0}, {3400.0, 3400.0, 0.35}}, 900.0, 0.25); // metronome bell
    case 4: return Kick(170.0, 52.0, 350.0, 1500.0, 0.3);
    case 5: return Snare(190.0, 1200.0, 2200.0, 0.9);
    case 6: return Tom(125.0, 83.0, 6000.0, 0.12); // floor tom
    case 7: return Metal(420.0, 600.0, 0.9, 7000.0); // closed hat
    case 8: return Tom(140.0, 95.0, 4000.0);
    case 9: return Metal(420.0, 3000.0, 0.9, 7000.0, 0.35); // open hat
    case 10: return Tom(185.0, 125.0, 3800.0);
    case 11: return Metal(310.0, 8000.0, 1.0, 5000.0, 0.3); // crash
    case 12: return Tom(235.0, 160.0, 3600.0);
    case 13: return Metal(510.0, 4000.0, 0.35, 6000.0, 0.4); // ride
    case 14: return Pitched({{587.0, 587.0, 1.0}, {845.0, 845.0, 0.8}}, 420.0, 0.0, 0.2); // cowbell
    case 15: return Pitched({{2500.0, 2500.0, 1.0}}, 260.0, 0.0, 0.2); // claves
    case 16: return Snare(170.0, 1800.0, 3500.0, 1.0);
    case 17: return Kick(140.0, 55.0, 600.0, 2600.0);
    case 18: return Snare(210.0, 1400.0, 3000.0, 1.0, 2200.0);
    case 19: return Kick(150.0, 50.0, 500.0, 5000.0);
    case 20: return Snare(180.0, 2000.0, 7000.0, 1.0, 1200.0);
    case 21: return Snare(220.0, 500.0, 2500.0, 0.7, 3000.0); // brush tap
    case 22: return Kick(160.0, 58.0, 400.0, 2800.0);
    case 23: return Snare(200.0, 1300.0, 2400.0, 0.9);
    case 24: return Kick(180.0, 60.0, 300.0, 1600.0);
    case 25: return Metal(540.0, 550.0, 0.5, 8000.0); // 808 closed hat
    case 26: return Metal(540.0, 2800.0, 0.5, 8000.0); // 808 open hat
    case 27: return Pitched({{540.0, 540.0, 0.5}, {800.0, 800.0, 0.45}, {1045.0, 1045.0, 0.4},
                             {1420.0, 1420.0, 0.35}, {1940.0, 1940.0, 0.3}, {2710.0, 2710.0, 0.25}},
                            2500.0, 0.25); // 808 cymbal
    case 28: return Snare(230.0, 1500.0, 2800.0, 0.8, 2500.0);
    case 29: return Kick(110.0, 50.0, 800.0, 5000.0);
    case 30: return Snare(180.0, 2200.0, 2600.0, 0.7, 2000.0); // 808 snare
    case 31: return Pitched({{130.0, 90.0, 1.0}}, 2000.0, 0.3); // 808 toms, low to high
    case 32: return Pitched({{170.0, 124.0, 1.0}}, 1600.0, 0.3);
    case 33: return Pitched({{240.0, 175.0, 1.0}}, 1400.0, 0.3);
    case 34: return Pitched({{330.0, 244.0, 1.0}}, 1400.0, 0.3);
    default: return {};
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    std::vector<char> bytes(SynthesisWaves::FileBytes, 0);
    for (std::size_t r = 0; r < SynthesisWaves::Rows.size(); ++r) {
        const CRow& row = SynthesisWaves::Rows[r];
        const std::vector<double> sound = CSound(row, r + 1).Render(RecipeOf(r));
        for (std::size_t f = 0; f < sound.size(); ++f) {
            const auto value = static_cast<std::uint16_t>(RoundToInt16(sound[f] * 32767.0));
            bytes[row.byteOffset + 2 * f] = static_cast<char>(value & 0xFF);
            bytes[row.byteOffset + 2 * f + 1] = static_cast<char>(value >> 8);
        }
    }
    const std::string path = argv[1];
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "cannot rename %s\n", temporary.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
