#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

template <typename T> class CBufferedWaveSample;

// One entry of a tone list: a named wave of the buffered-wave cache with the
// loop values and the envelope the synthesizer plays it with.
class CTone {
public:
    // A level of -1.0 marks an absent point.
    struct CPoint {
        int frame = 0;
        double level = 0.0;
        bool operator==(const CPoint&) const = default;
    };

    // The cached wave named by waveName, none when the cache lacks it.
    std::shared_ptr<CBufferedWaveSample<double>> GetWave() const;
    // The same, but a name the cache lacks is read as a wave file's path and
    // cached, so that the synthesizer finds it; on the audio thread, where no
    // file is read, none. Voices load ahead this way before they lock.
    std::shared_ptr<CBufferedWaveSample<double>> LoadWave() const;

    bool operator==(const CTone&) const = default;

    std::string FileName;
    std::string Id;
    std::string waveName;
    int loopMode = 0; // 0 and 8: no loop
    int loopStart = 0;
    int loopValue2 = 0;
    int loopValue3 = -1;
    std::array<CPoint, 4> envelope{{{0, 1.0}, {1, 1.0}, {1, 1.0}, {0, -1.0}}};
    // The slot's file on the medium exists but could not be read: the slot
    // stays taken, and its file is never released, deleted or overwritten.
    bool unreadable = false;
    // What is wrong with that file ("it holds fewer than 4,400 samples").
    std::string whyUnreadable;
};

class CTones : public std::vector<CTone> {
public:
    using std::vector<CTone>::vector;
    virtual ~CTones() = default;
};
