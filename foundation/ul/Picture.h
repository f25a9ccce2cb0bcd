#pragma once

#include "foundation/ul/DrawInfo.h"

#include <functional>
#include <memory>
#include <string>

class QImage;

namespace UL {

// File types of APicture::Save.
enum PictureFileType : int {
    kPictureBmp = 4,
    kPictureJpeg = 5,
    kPicturePng = 6,
    kPictureGif = 7,
};

// A bitmap picture the framework's controls draw. Sizes of 0 x 0 given to the
// draw operations mean the whole picture.
class APicture {
public:
    virtual ~APicture() = default;

    virtual Size GetSize() const = 0;
    // Draws size pixels from the source point at the destination point, unscaled.
    virtual bool Draw(const ADrawInfo& drawInfo, Point destination, Size size, Point source) = 0;
    virtual bool StretchDraw(const ADrawInfo& drawInfo, Point destination, Size destinationSize, Point source,
                             Size sourceSize) = 0;
    // The mask rectangle ANDed onto the destination, then the image rectangle ORed on.
    virtual bool DrawMasked(const ADrawInfo& drawInfo, Point destination, Size size, Point imageSource,
                            Point maskSource) = 0;
    virtual bool CopyFrom(const APicture& other) = 0;
    virtual bool Resize(Size size, bool keepAspectRatio) = 0;
    virtual bool Load(const std::string& path) = 0;
    // Work that reads the file for the next Load, for the caller to run on a
    // worker thread. That Load takes what was read when it names the same file
    // and the file has not changed since; it waits for work under way, and
    // reads for itself where the work has not begun (then the work does
    // nothing) or where the work's read threw (out of memory: the work throws
    // nothing, and the Load meets the failure itself if it lasts). Empty where
    // the picture cannot read ahead.
    virtual std::function<void()> ReadAhead(const std::string& path) {
        (void)path;
        return {};
    }
    virtual bool Save(const std::string& path, int fileType) const = 0;
    // Back to empty; true when there was a bitmap to free.
    virtual bool Release() = 0;
};

// A picture held as 32-bit premultiplied pixels (blue, green, red, alpha bytes).
// With the resample flag, stretching and resizing use the library's own
// nearest-neighbour resampler, which keeps the alpha bytes; without it the
// painter scales.
class CPicture final : public APicture {
public:
    explicit CPicture(bool resample = true);
    ~CPicture() override;
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    Size GetSize() const override;
    bool Draw(const ADrawInfo& drawInfo, Point destination, Size size, Point source) override;
    bool StretchDraw(const ADrawInfo& drawInfo, Point destination, Size destinationSize, Point source,
                     Size sourceSize) override;
    bool DrawMasked(const ADrawInfo& drawInfo, Point destination, Size size, Point imageSource,
                    Point maskSource) override;
    bool CopyFrom(const APicture& other) override;
    bool Resize(Size size, bool keepAspectRatio) override;
    bool Load(const std::string& path) override;
    std::function<void()> ReadAhead(const std::string& path) override;
    bool Save(const std::string& path, int fileType) const override;
    bool Release() override;

    bool HasAlphaChannel() const;
    // The pixels (ARGB32 premultiplied); an empty image when nothing is loaded.
    const QImage& GetImage() const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};

// The steps of a read ahead at which a test can hold it.
enum class EReadAheadStep {
    kWorkHasRead,  // the work has read the file and is about to hand the read over
    kLoadWaits,    // a Load met the work reading and is about to wait for it
};

// For tests: the hook is called on the thread that takes each step, and may
// hold the work's step until the test lets it go on. The Load's step is taken
// under the read's lock, so its hook must not wait. Empty: no hook, and then
// a step costs the program one atomic load.
void SetReadAheadStepHook(std::function<void(EReadAheadStep)> hook);

class IPictureFactory {
public:
    virtual ~IPictureFactory() = default;
    virtual std::unique_ptr<APicture> Create() = 0;
};

// Makes resampling CPicture objects.
class CPictureFactory final : public IPictureFactory {
public:
    static CPictureFactory& GetInstance();
    std::unique_ptr<APicture> Create() override;
};

}  // namespace UL
