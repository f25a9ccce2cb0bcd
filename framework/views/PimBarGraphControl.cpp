/*
 * Shows a level as a bar cut from one picture. Read looks the picture up by name, Create acquires
 * it and checks its width, Refresh turns the two values into a bar width in pixels, and Draw
 * paints that width as a left and a right half. The width starts at 0, so nothing shows before the
 * first Refresh.
 */
#include "framework/views/PimBarGraphControl.h"

#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/values/PimBuffer.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimViewResources.h"

#include <algorithm>

CPimBarGraphControl::~CPimBarGraphControl() {
    // Gives back what Create acquired; a control that was read but never created holds nothing.
    if (m_bitmapAcquired) {
        m_bitmap->Release();
    }
}

const std::string& CPimBarGraphControl::GetTypeName() const {
    static const std::string name = "barGraph";
    return name;
}

bool CPimBarGraphControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    for (auto tag = tags.begin(); tag != tags.end();) {
        if (tag->name != "bitmapRef") {
            ++tag;
            continue;
        }
        CPimResourceManager* resources = PimGetViewResources();
        m_bitmap = resources ? resources->GetBitmaps().Find(tag->content) : nullptr;
        if (!m_bitmap) {
            PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap for %s. : %s : %s\n",
                            GetTypeName().c_str(), GetFullName().c_str(), tag->content.c_str());
            return false;
        }
        tag = tags.erase(tag);
    }
    return true;
}

bool CPimBarGraphControl::Create(CPimPanel* parent) {
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create %s. : %s\n", GetTypeName().c_str(),
                        GetFullName().c_str());
        return false;
    }
    if (!m_bitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for %s. : %s\n", GetTypeName().c_str(),
                        GetFullName().c_str());
        return false;
    }
    // A repeated Create keeps the acquisition it has, so that the single Release in the destructor
    // balances it.
    if (!m_bitmapAcquired) {
        m_bitmapAcquired = m_bitmap->Acquire();
    }
    if (!m_bitmapAcquired) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create bitmap for %s. : %s\n", GetTypeName().c_str(),
                        GetFullName().c_str());
        return false;
    }
    // The halves of the bar come from opposite ends of the picture; in a narrower picture the two
    // cuts of a full bar would overlap.
    if (m_bitmap->GetSize().cx < m_rect.Width()) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Bitmap size can not be less than control size for %s. : %s\n",
                        GetTypeName().c_str(), GetFullName().c_str());
        return false;
    }
    return true;
}

void CPimBarGraphControl::Refresh() {
    const CPimValue* fullValue = GetValue(0);
    const CPimValue* levelValue = GetValue(1);
    const std::int64_t full = fullValue ? fullValue->GetInteger() : 0;
    const std::int64_t level = levelValue ? levelValue->GetInteger() : 0;
    const std::int64_t width = std::max<std::int32_t>(m_rect.Width(), 0);
    if (full == 0) {
        m_barWidth = 0;
        return;
    }
    // A negative level or full scale would make the bar start left of the picture
    // or run past the control: the bar stays inside the control.
    const std::int64_t bar = std::min(level, full) * width / full;
    // Level 30 of full scale 120 in a width of 200 gives 50. Level 150 is first cut to 120 and
    // fills all 200, and level -30 gives -50, which is raised to 0.
    m_barWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(bar, 0, width));
}

void CPimBarGraphControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_bitmapAcquired || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    const CPimSize picture = m_bitmap->GetSize();
    // Halving drops an odd pixel: a width of 51 paints 25 and 25, and a width of 1 paints nothing.
    const std::int32_t half = m_barWidth / 2;
    if (half <= 0) {
        return;
    }
    m_bitmap->DrawUnmasked(drawInfo, {m_rect.left, m_rect.top}, {half, picture.cy}, {0, 0});
    // The right half takes the last columns of the picture: with a picture 200 wide and a half of
    // 25 it starts at column 175.
    m_bitmap->DrawUnmasked(drawInfo, {m_rect.left + half, m_rect.top}, {half, picture.cy}, {picture.cx - half, 0});
}
