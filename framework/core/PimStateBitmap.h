#pragma once

#include "framework/script/PimGeometry.h"
#include "framework/values/PimTable.h"

#include "foundation/ul/StatePicture.h"

#include <cstdint>
#include <functional>
#include <string>

// One picture holding every state of a control image, shared by the views that
// name it. The picture file is loaded while at least one view has acquired it.
class CPimStateBitmap : public CPimResource {
public:
    // "stateCount", "direction" (0 states one below the other, 1 side by side)
    // and "mask" (1: the second half across the strip holds the masks).
    bool Read(CPimTags& tags) override;

    // Work that reads the picture file for the first acquisition to take (as
    // long as the file stays as it was), for the caller to run on a worker
    // thread; empty when there is nothing to read ahead.
    std::function<void()> ReadAhead();
    // Loads the picture on the first acquisition; false, count unchanged, when it
    // cannot be loaded.
    bool Acquire();
    // Unloads the picture when the last acquisition is released; a count of 0 stays.
    void Release();
    std::int32_t GetReferenceCount() const { return m_references; }

    // Draws one state (masked when the bitmap has masks).
    bool Draw(const UL::ADrawInfo& drawInfo, CPimPoint point, std::int32_t state);
    // Copies a rectangle of the picture as it is, without the mask.
    bool DrawUnmasked(const UL::ADrawInfo& drawInfo, CPimPoint destination, CPimSize size, CPimPoint source);

    CPimSize GetSize() const;
    CPimSize GetStateSize() const;
    std::int32_t GetStateCount() const { return m_picture.GetStateCount(); }
    std::int32_t GetDirection() const { return m_picture.IsHorizontal() ? 1 : 0; }
    bool IsMasked() const { return m_picture.IsMasked(); }

    // The bitmap folder joined with the name as written, ".bmp" appended when the
    // name has no "."; empty for an empty name.
    std::string GetPicturePath() const;

private:
    UL::CStatePicture m_picture;
    std::int32_t m_references = 0;
};

// Where the script's bitmaps are: the script folder of the framework root.
std::string PimGetBitmapFolder();
