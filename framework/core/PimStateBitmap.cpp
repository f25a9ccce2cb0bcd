/*
 * Reads a state bitmap's script attributes, finds its picture file and keeps the picture loaded by
 * counting acquisitions. Acquire, Release and ReadAhead share the count in m_references: its step
 * from 0 to 1 loads the picture, the step from 1 to 0 releases it. Drawing and size queries go
 * straight to m_picture without looking at the count, so a caller has to hold an acquisition to
 * count on a loaded picture.
 */
#include "framework/core/PimStateBitmap.h"

#include "framework/script/PimErrorOutput.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimScan.h"

namespace {

// Reads a 0-or-1 attribute with its two messages; false ends reading.
bool ReadFlag(const std::string& name, const std::string& text, const char* invalid, const char* outOfRange,
              std::int32_t& value) {
    // Both formats take the bitmap's name first; only the invalid one has a second %s, for the
    // text as written.
    if (!PimScanLong(text, value)) {
        PimWriteErrorTo(PimGetResourceErrorTextOut(), invalid, name.c_str(), text.c_str());
        return false;
    }
    if (value != 0 && value != 1) {
        PimWriteErrorTo(PimGetResourceErrorTextOut(), outOfRange, name.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string PimGetBitmapFolder() { return PimGetFramework().GetScriptFolder(); }

// Attributes known here are taken out of the list and others stay in it for the caller. A failure
// returns at once, with the earlier attributes already applied and erased.
bool CPimStateBitmap::Read(CPimTags& tags) {
    if (!CPimResource::Read(tags)) {
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        std::int32_t value = 0;
        if (tag->name == "stateCount") {
            if (!PimScanLong(text, value)) {
                PimWriteErrorTo(PimGetResourceErrorTextOut(), "Bitmap %s state count is invalid. : %s\n",
                                GetName().c_str(), text.c_str());
                return false;
            }
            if (value < 1) {
                PimWriteErrorTo(PimGetResourceErrorTextOut(), "Bitmap %s state count must be greater than 0.\n",
                                GetName().c_str());
                return false;
            }
            m_picture.SetStateCount(value);
        } else if (tag->name == "direction") {
            if (!ReadFlag(GetName(), text, "Bitmap %s direction is invalid : %s\n",
                          "Bitmap %s direction must be 0 (vertical) or 1 (horizontal).\n", value)) {
                return false;
            }
            m_picture.SetHorizontal(value == 1);
        } else if (tag->name == "mask") {
            if (!ReadFlag(GetName(), text, "Bitmap %s maskColor is invalid. : %s\n",
                          "Bitmap %s mask must be 0 (do not use) or 1 (use).\n", value)) {
                return false;
            }
            m_picture.SetMasked(value == 1);
        } else {
            ++tag;
            continue;
        }
        // The reference to the tag's text ends here, so the erase has to come last. It yields the
        // next tag, which is why only the branch for unknown names steps forward itself.
        tag = tags.erase(tag);
    }
    return true;
}

std::string CPimStateBitmap::GetPicturePath() const {
    const std::string& name = GetName();
    if (name.empty()) {
        return {};
    }
    // Folder "/s" and name "knob" give "/s/knob.bmp", and "knob.png" stays as it is. A "."
    // anywhere in the name counts, so "v1.2/knob" gets no extension.
    std::string folder = PimGetBitmapFolder();
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder + name + (name.find('.') == std::string::npos ? ".bmp" : "");
}

std::function<void()> CPimStateBitmap::ReadAhead() {
    const std::string path = GetPicturePath();
    // An acquired picture has been loaded already, so reading ahead would serve no acquisition.
    if (m_references != 0 || path.empty()) {
        return {};
    }
    return m_picture.GetPicture().ReadAhead(path);
}

bool CPimStateBitmap::Acquire() {
    // The count goes up only after a successful load, so after a failure it is still 0 and the
    // next call tries the file again.
    if (m_references == 0) {
        const std::string path = GetPicturePath();
        if (path.empty() || !m_picture.GetPicture().Load(path)) {
            return false;
        }
    }
    ++m_references;
    return true;
}

void CPimStateBitmap::Release() {
    if (m_references <= 0) {
        return;
    }
    // With two acquisitions the first release goes from 2 to 1 and keeps the picture; the second
    // reaches 0 and unloads it.
    if (--m_references == 0) {
        m_picture.GetPicture().Release();
    }
}

bool CPimStateBitmap::Draw(const UL::ADrawInfo& drawInfo, CPimPoint point, std::int32_t state) {
    return m_picture.Draw(drawInfo, UL::Point{point.x, point.y}, state);
}

bool CPimStateBitmap::DrawUnmasked(const UL::ADrawInfo& drawInfo, CPimPoint destination, CPimSize size,
                                   CPimPoint source) {
    return m_picture.GetPicture().Draw(drawInfo, UL::Point{destination.x, destination.y}, UL::Size{size.cx, size.cy},
                                       UL::Point{source.x, source.y});
}

CPimSize CPimStateBitmap::GetSize() const {
    const UL::Size size = m_picture.GetPictureSize();
    return {size.cx, size.cy};
}

CPimSize CPimStateBitmap::GetStateSize() const {
    const UL::Size size = m_picture.GetStateSize();
    return {size.cx, size.cy};
}
