#pragma once

#include <bitset>
#include <cstddef>

// Which drum rows sound while the user listens: muted rows do not, and while any row is
// soloed only the soloed ones do. It is for listening only: the previews and a WAV render
// follow it; no pattern, file, MIDI export or edit history holds it.
class CListening {
public:
    static constexpr int kNotes = 128;

    bool IsMuted(int note) const { return InRange(note) && m_muted[Index(note)]; }
    bool IsSoloed(int note) const { return InRange(note) && m_soloed[Index(note)]; }
    // False when nothing changed (also for a note outside 0 to 127).
    bool SetMuted(int note, bool on) { return Set(m_muted, note, on); }
    bool SetSoloed(int note, bool on) { return Set(m_soloed, note, on); }
    // Whether a note of that number sounds; a note no row shows sounds unless a row is soloed.
    bool Sounds(int note) const {
        if (!InRange(note)) {
            return m_soloed.none();
        }
        return !m_muted[Index(note)] && (m_soloed.none() || m_soloed[Index(note)]);
    }
    // Whether any note is kept silent.
    bool Filters() const { return m_muted.any() || m_soloed.any(); }
    // False when there was nothing to clear.
    bool Clear() {
        const bool any = Filters();
        m_muted.reset();
        m_soloed.reset();
        return any;
    }

private:
    static bool InRange(int note) { return note >= 0 && note < kNotes; }
    static std::size_t Index(int note) { return static_cast<std::size_t>(note); }
    static bool Set(std::bitset<kNotes>& bits, int note, bool on) {
        if (!InRange(note) || bits[Index(note)] == on) {
            return false;
        }
        bits[Index(note)] = on;
        return true;
    }

    std::bitset<kNotes> m_muted;
    std::bitset<kNotes> m_soloed;
};
