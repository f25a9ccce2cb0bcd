/*
 * Draws a piano keyboard from pieces of one bitmap and plays notes with the mouse. Read collects
 * the source rectangles, then BuildSourceTable completes them and BuildLayoutTable places one
 * octave plus the two end keys; Create takes the control's size from that layout. A click goes
 * through HitTest and GetNote to SetPressedNote, which writes the key states value. Refresh copies
 * that value into m_states, and Draw picks normal or pressed images from it. A key is a physical
 * position, and a note is that key after the octave shift.
 */
#include "framework/views/PimKeyboardControl.h"

#include "framework/core/PimResourceManager.h"
#include "framework/core/PimStateBitmap.h"
#include "framework/script/PimScan.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimBufferManager.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimViewResources.h"

#include <algorithm>
#include <limits>

namespace {

// For each semitone C .. B: its white key image (C 0 .. B 6), or the black image.
constexpr std::int32_t kSemitoneImage[12] = {0, 7, 1, 7, 2, 3, 7, 4, 7, 5, 7, 6};

// Takes a semitone from 0 to 11, as Semitone returns it; the table is indexed without a check.
bool IsWhite(std::int32_t semitone) { return kSemitoneImage[semitone] != CPimKeyboardControl::kBlackImage; }

// The second modulo brings negative keys into 0 to 11 as well: -1 gives (-1 + 12) % 12 = 11, a B.
std::int32_t Semitone(std::int64_t key) { return static_cast<std::int32_t>(((key % 12) + 12) % 12); }

// The script's rectangle attributes: which source images they set, and which part.
struct CRectangleAttribute {
    const char* name;
    std::int32_t first;
    std::int32_t last;
    bool downside;
};
// One downside rectangle serves all seven white images, 0 to 6. The black image has an upside
// only, while the lowest and highest keys can have images of their own.
constexpr CRectangleAttribute kKeyAttributes[] = {
    {"cKeyUpsideRectangle", 0, 0, false},
    {"dKeyUpsideRectangle", 1, 1, false},
    {"eKeyUpsideRectangle", 2, 2, false},
    {"fKeyUpsideRectangle", 3, 3, false},
    {"gKeyUpsideRectangle", 4, 4, false},
    {"aKeyUpsideRectangle", 5, 5, false},
    {"bKeyUpsideRectangle", 6, 6, false},
    {"ebonyKeyRectangle", 7, 7, false},
    {"lowestKeyUpsideRectangle", 8, 8, false},
    {"highestKeyUpsideRectangle", 9, 9, false},
    {"ivoryKeyDownsideRectangle", 0, 6, true},
    {"lowestKeyDownsideRectangle", 8, 8, true},
    {"highestKeyDownsideRectangle", 9, 9, true},
};

// Strips the suffix and reports it through pressed, so "cKeyUpsideRectanglePressed" finds the
// entry for image 0 with pressed set. Returns null for names that are not key rectangles.
const CRectangleAttribute* FindAttribute(const std::string& tag, bool& pressed) {
    static constexpr std::string_view kPressedSuffix = "Pressed";
    std::string_view name = tag;
    pressed = name.size() > kPressedSuffix.size() && name.ends_with(kPressedSuffix);
    if (pressed) {
        name.remove_suffix(kPressedSuffix.size());
    }
    for (const CRectangleAttribute& attribute : kKeyAttributes) {
        if (name == attribute.name) {
            return &attribute;
        }
    }
    return nullptr;
}

// Only the size of the source is used; its position in the bitmap does not matter for the layout.
CPimRect Placed(std::int32_t left, std::int32_t top, const CPimRect& source) {
    return {left, top, left + source.Width(), top + source.Height()};
}

std::int32_t KeyboardClamp32(std::int64_t number) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CPimKeyboardControl::CPimKeyboardControl() = default;

CPimKeyboardControl::~CPimKeyboardControl() {
    // Released only after a successful Acquire, so the two calls stay balanced.
    if (m_bitmapAcquired) {
        m_bitmap->Release();
    }
}

const std::string& CPimKeyboardControl::GetTypeName() const {
    static const std::string name = "keyboard";
    return name;
}

bool CPimKeyboardControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    std::string octaveName;
    std::string velocityName;
    bool bitmapNamed = false;
    for (auto tag = tags.begin(); tag != tags.end();) {
        const std::string& text = tag->content;
        bool pressed = false;
        if (tag->name == "bitmapRef") {
            CPimResourceManager* resources = PimGetViewResources();
            m_bitmap = resources ? resources->GetBitmaps().Find(text) : nullptr;
            if (!m_bitmap) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to find bitmap %s.\n", text.c_str());
                return false;
            }
            bitmapNamed = true;
        } else if (tag->name == "physicalKeyRange") {
            std::int32_t low = 0;
            std::int32_t high = 0;
            if (!PimScanLongPair(text, low, high) || low < 0 || high < low || high > kNoteCount) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Keyboard physicalKeyRange is invalid. : %s\n", text.c_str());
                return false;
            }
            // The script names the last key itself, while m_endKey is one past it: "60,71" gives
            // 60 and 72. Loops run below m_endKey, and the highest key is m_endKey - 1.
            m_lowestKey = low;
            m_endKey = high + 1;
        } else if (tag->name == "octaveValueRef") {
            octaveName = text;
        } else if (tag->name == "onVelocityValueRef") {
            velocityName = text;
        } else if (const CRectangleAttribute* attribute = FindAttribute(tag->name, pressed)) {
            CPimRect rect;
            if (!PimScanRect(text, rect)) {
                PimWriteErrorTo(PimGetViewErrorOutput(), "Keyboard %s is invalid. : %s\n", tag->name.c_str(),
                                text.c_str());
                return false;
            }
            // Pressed images sit kPressed places after the normal ones, so the same image number
            // works for both states.
            for (std::int32_t index = attribute->first; index <= attribute->last; ++index) {
                const std::size_t at = static_cast<std::size_t>(index + (pressed ? kPressed : 0));
                (attribute->downside ? m_source[at].downside : m_source[at].upside) = rect;
                (attribute->downside ? m_downsideGiven[at] : m_upsideGiven[at]) = true;
            }
        } else {
            ++tag;
            continue;
        }
        tag = tags.erase(tag);
    }
    // Both references are appended even when the script names neither, so the two indexes are set
    // in either case.
    m_octaveReference = static_cast<std::int32_t>(m_references.size());
    m_references.emplace_back(octaveName);
    m_velocityReference = static_cast<std::int32_t>(m_references.size());
    m_references.emplace_back(velocityName);
    // The tables wait until all tags are read, because they depend on the key range and on
    // rectangles that may come in any order. Without a bitmap reference Read succeeds, and Create
    // reports the missing bitmap.
    return !bitmapNamed || (BuildSourceTable() && BuildLayoutTable());
}

// Checks that the needed rectangles were given and fills in the end keys. Returns false when a
// required piece is missing or the two states do not fit each other.
bool CPimKeyboardControl::BuildSourceTable() {
    for (std::int32_t index = 0; index < kSourceCount; ++index) {
        const std::size_t at = static_cast<std::size_t>(index);
        // The remainder is the image number within its state, so one test covers the normal and
        // the pressed half of the table.
        const std::int32_t image = index % kPressed;
        if (image < kLowestImage) {
            // Every ordinary image, and the downside of each white one.
            if (!m_upsideGiven[at] || (image != kBlackImage && !m_downsideGiven[at])) {
                return false;
            }
        }
    }
    const std::int32_t ends[2][2] = {{kLowestImage, m_lowestKey}, {kHighestImage, m_endKey - 1}};
    for (const auto& [image, key] : ends) {
        const std::size_t normal = static_cast<std::size_t>(image);
        const std::size_t pressed = normal + kPressed;
        const bool normalGiven = m_upsideGiven[normal] || m_downsideGiven[normal];
        const bool pressedGiven = m_upsideGiven[pressed] || m_downsideGiven[pressed];
        // An end key with images of its own needs them in both states; having them for one state
        // only is refused.
        if (normalGiven != pressedGiven) {
            return false;
        }
        if (!normalGiven) {
            // The end key looks like any key of its kind.
            const std::size_t own = static_cast<std::size_t>(kSemitoneImage[Semitone(key)]);
            // With a lowest key of 60 the semitone is 0, so the C images are copied; with 61 it is
            // the black image.
            m_source[normal] = m_source[own];
            m_source[pressed] = m_source[own + kPressed];
        }
    }
    for (std::size_t image = 0; image < kPressed; ++image) {
        const CPimRect& normal = m_source[image].upside;
        const CPimRect& pressed = m_source[image + kPressed].upside;
        // The layout is measured from the normal images alone, and Draw uses those sizes for
        // pressed keys too, so the upsides must match.
        if (normal.Width() != pressed.Width() || normal.Height() != pressed.Height()) {
            return false;
        }
    }
    return true;
}

// Places the keys of one octave relative to its left edge, then the two end keys relative to the
// semitones they replace. GetKeyRect later shifts these records to the actual key.
bool CPimKeyboardControl::BuildLayoutTable() {
    std::int32_t x = 0;
    for (std::int32_t semitone = 0; semitone < 12; ++semitone) {
        const CPimRect& upside = m_source[static_cast<std::size_t>(kSemitoneImage[semitone])].upside;
        // Upsides stand side by side without overlap: if C is 10 wide and the black key 8, D
        // starts at 18. The downside stays empty here and remains so for black keys.
        m_layout[static_cast<std::size_t>(semitone)] = {Placed(x, 0, upside), {}};
        x = m_layout[static_cast<std::size_t>(semitone)].upside.right;
    }
    m_octaveWidth = x;
    // The downsides need their own running position, because black keys take up no room in the
    // lower strip.
    std::int32_t downsideX = 0;
    for (std::int32_t semitone = 0; semitone < 12; ++semitone) {
        if (IsWhite(semitone)) {
            CKeyImage& record = m_layout[static_cast<std::size_t>(semitone)];
            const CPimRect& downside = m_source[static_cast<std::size_t>(kSemitoneImage[semitone])].downside;
            record.downside = Placed(downsideX, record.upside.bottom, downside);
            downsideX = record.downside.right;
        }
    }
    const CKeyImage& lowestSemitone = m_layout[static_cast<std::size_t>(Semitone(m_lowestKey))];
    const CKeyImage& lowestImage = m_source[kLowestImage];
    CKeyImage& lowest = m_layout[kLowestRecord];
    // Aligned to the right edge of the replaced key, so a wider image grows to the left, where
    // there is no neighbour.
    lowest.upside = Placed(lowestSemitone.upside.right - lowestImage.upside.Width(), 0, lowestImage.upside);
    lowest.downside = Placed(lowestSemitone.downside.left, lowestSemitone.upside.bottom, lowestImage.downside);
    const CKeyImage& highestSemitone = m_layout[static_cast<std::size_t>(Semitone(m_endKey - 1))];
    const CKeyImage& highestImage = m_source[kHighestImage];
    CKeyImage& highest = m_layout[kHighestRecord];
    // Aligned to the left edge instead, so a wider image of the last key grows to the right.
    highest.upside = Placed(highestSemitone.upside.left, 0, highestImage.upside);
    highest.downside = Placed(highestSemitone.downside.left, highestSemitone.upside.bottom, highestImage.downside);
    return CheckLayout();
}

// Confirms that the placed pieces form a gapless keyboard. HitTest relies on this, since it tells
// the upper strip from the lower one by a single y for all keys.
bool CPimKeyboardControl::CheckLayout() const {
    const CKeyImage& c = m_layout[0];
    std::int32_t upsideWidths = 0;
    std::int32_t downsideWidths = 0;
    for (std::int32_t index = 0; index < kLayoutCount; ++index) {
        const CKeyImage& record = m_layout[static_cast<std::size_t>(index)];
        if (record.upside.Height() != c.upside.Height()) {
            return false;
        }
        // Beyond the twelve semitones only the lowest record is tested as a white key; the highest
        // has just its height and right edge checked.
        const bool white = index < 12 ? IsWhite(index) : index == kLowestRecord;
        if (white && (record.downside.Width() != c.downside.Width() ||
                      record.downside.Height() != c.downside.Height() || record.downside.top != record.upside.bottom ||
                      record.downside.Width() < record.upside.Width())) {
            return false;
        }
        if (index < 12) {
            upsideWidths += record.upside.Width();
            downsideWidths += record.downside.Width();
            // E and B close a group of white keys: the upsides then fill the downsides.
            if ((index == 4 || index == 11) && upsideWidths != downsideWidths) {
                return false;
            }
        }
    }
    const CKeyImage& lowest = m_layout[kLowestRecord];
    const CKeyImage& highest = m_layout[kHighestRecord];
    // The outer edges must be straight: left sides line up on the lowest key and right sides on
    // the highest.
    return lowest.upside.left == lowest.downside.left && highest.downside.right == highest.upside.right;
}

bool CPimKeyboardControl::Create(CPimPanel* parent) {
    // Another reference has to come before the octave's, because SetPressedNote and Refresh read
    // the key states from index 0.
    if (m_octaveReference < 1) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no value reference.\n");
        return false;
    }
    if (!CPimControl::Create(parent)) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "Unable to create keyboard control.\n");
        return false;
    }
    if (!m_bitmap) {
        PimWriteErrorTo(PimGetViewErrorOutput(), "There is no bitmap reference for keyboard. : %s\n",
                        GetFullName().c_str());
        return false;
    }
    // Acquired once at most. If it fails, the control is still created, but Draw returns without
    // painting.
    if (!m_bitmapAcquired) {
        m_bitmapAcquired = m_bitmap->Acquire();
    }
    // The images decide the size: the right and bottom edges are replaced, while the left and top
    // stay as they were.
    const CKeyImage lowest = GetKeyRect(m_lowestKey);
    const CKeyImage highest = GetKeyRect(m_endKey - 1);
    // Positions may be anything a script holds: they wrap like every rectangle.
    m_rect.right = CPimRect::PimWrapAdd(m_rect.left, highest.downside.right - lowest.downside.left);
    m_rect.bottom = CPimRect::PimWrapAdd(m_rect.top, lowest.upside.Height() + lowest.downside.Height());
    return true;
}

// Returns a key's rectangles relative to the control's left top corner. It takes the octave
// layout, moves the lowest key's downside to x = 0 and adds whole octaves.
CPimKeyboardControl::CKeyImage CPimKeyboardControl::GetKeyRect(std::int32_t key) const {
    const std::int32_t semitone = Semitone(key);
    CKeyImage rect = m_layout[static_cast<std::size_t>(key == m_lowestKey    ? kLowestRecord
                                                        : key == m_endKey - 1 ? kHighestRecord
                                                                              : semitone)];
    std::int64_t dx = -static_cast<std::int64_t>(m_layout[kLowestRecord].downside.left);
    // A semitone below the lowest key's belongs to the next octave of the layout. With a lowest
    // key of 5, key 12 gets one octave here and (12 - 5) / 12 = 0 below; key 17 gets none here and
    // one below; key 24 gets one from each.
    if (semitone < Semitone(m_lowestKey)) {
        dx += m_octaveWidth;
    }
    dx += static_cast<std::int64_t>((key - m_lowestKey) / 12) * m_octaveWidth;
    const std::int32_t shift = KeyboardClamp32(dx);
    rect.upside.Offset(shift, 0);
    if (rect.downside != CPimRect{}) {
        rect.downside.Offset(shift, 0);
    }
    return rect;
}

// Finds the key under a window point, or -1 when there is none or the control has no area.
std::int32_t CPimKeyboardControl::HitTest(CPimPoint point) const {
    if (m_octaveWidth <= 0 || m_rect.right <= m_rect.left || m_rect.bottom <= m_rect.top) {
        return -1;
    }
    // Points outside are pulled to the nearest edge, so a captured drag beyond the control still
    // finds a key there.
    const std::int32_t x = std::clamp(point.x, m_rect.left, m_rect.right - 1) - m_rect.left;
    const std::int32_t y = std::clamp(point.y, m_rect.top, m_rect.bottom - 1) - m_rect.top;
    // The key that starts the octave block under x: with a lowest key of 36 and an octave width of
    // 140, x = 300 gives 36 + 12 * 2 = 60. In the upper strip the search starts one key earlier,
    // because the upside of a black key can reach over the block's left edge.
    const std::int64_t base = m_lowestKey + 12 * static_cast<std::int64_t>(x / m_octaveWidth);
    const CPimPoint inside{x, y};
    const bool upper = y < m_layout[kLowestRecord].upside.bottom;
    // Only keys of the range count: a key outside it shares its rectangle with a key
    // of the next octave block.
    const std::int64_t first = std::max<std::int64_t>(upper ? base - 1 : base, m_lowestKey);
    const std::int64_t last = std::min<std::int64_t>(base + 11, m_endKey - 1);
    for (std::int64_t key = first; key <= last; ++key) {
        const CKeyImage rect = GetKeyRect(static_cast<std::int32_t>(key));
        // Black keys are left out of the lower strip, where they have no area of their own.
        if (upper ? rect.upside.Contains(inside) : (IsWhite(Semitone(key)) && rect.downside.Contains(inside))) {
            return static_cast<std::int32_t>(key);
        }
    }
    return -1;
}

// An octave value of 64, or none, leaves the key unshifted, and each step moves it by 12: key 60
// with octave 65 gives note 72. The result can fall outside the note range, so callers check it
// before using it as an index.
std::int64_t CPimKeyboardControl::GetNote(std::int32_t key) const {
    const CPimValue* octave = GetValue(m_octaveReference);
    return static_cast<std::int64_t>(key) + 12 * (static_cast<std::int64_t>(octave ? octave->GetInteger() : 64) - 64);
}

// Prefers the lowest image, then the highest, then the semitone's own. GetKeyRect chooses in the
// same order, and the two must agree or an image would be drawn into the wrong rectangle.
std::int32_t CPimKeyboardControl::SourceImage(std::int32_t key, bool pressed) const {
    const std::int32_t image = key == m_lowestKey    ? kLowestImage
                               : key == m_endKey - 1 ? kHighestImage
                                                     : kSemitoneImage[Semitone(key)];
    return image + (pressed ? kPressed : 0);
}

void CPimKeyboardControl::Draw(const CDrawInfo& drawInfo) {
    if (!IsOpen() || !m_bitmapAcquired || !drawInfo.IsVisible(m_rect)) {
        return;
    }
    for (std::int32_t key = m_lowestKey; key < m_endKey; ++key) {
        const std::int64_t note = GetNote(key);
        // The range test must come first, since the octave shift can move a note outside m_states.
        // Only values above 0 count as pressed; the negative ones written for a release do not.
        const bool pressed = note >= 0 && note < kNoteCount && m_states[static_cast<std::size_t>(note)] > 0;
        const CKeyImage& source = m_source[static_cast<std::size_t>(SourceImage(key, pressed))];
        CKeyImage rect = GetKeyRect(key);
        rect.upside.Offset(m_rect.left, m_rect.top);
        rect.downside.Offset(m_rect.left, m_rect.top);
        // A played key repaints only its own rectangle: the other keys are skipped.
        if (drawInfo.IsVisible(rect.upside)) {
            m_bitmap->DrawUnmasked(drawInfo, {rect.upside.left, rect.upside.top},
                                   {rect.upside.Width(), rect.upside.Height()},
                                   {source.upside.left, source.upside.top});
        }
        // White keys have a downside; so has a black lowest key drawn from its own
        // images, whose layout gives it a white key's foot.
        if (rect.downside.Width() > 0 && rect.downside.Height() > 0 && drawInfo.IsVisible(rect.downside)) {
            m_bitmap->DrawUnmasked(drawInfo, {rect.downside.left, rect.downside.top},
                                   {rect.downside.Width(), rect.downside.Height()},
                                   {source.downside.left, source.downside.top});
        }
    }
}

// A press takes the capture and plays a note, moves slide it to other keys, and letting go ends
// it. Moves and releases without the capture are not used.
bool CPimKeyboardControl::OnMouse(const CPimMouseInfo& mouse) {
    if (CPimControl::OnMouse(mouse)) {
        return true;
    }
    // With the capture held, points outside the rectangle are still accepted, so a release out
    // there ends the note.
    if (!IsOpen() || (!HasCapture() && !m_rect.Contains(mouse.point))) {
        return false;
    }
    switch (mouse.kind) {
    case CPimMouseInfo::kLeftDown:
    case CPimMouseInfo::kLeftDoubleClick: {
        const std::int32_t key = HitTest(mouse.point);
        if (key < m_lowestKey || key >= m_endKey) {
            return false;
        }
        SetCapture(true);
        SetPressedNote(GetNote(key));
        return true;
    }
    case CPimMouseInfo::kMove: {
        if (!HasCapture()) {
            return false;
        }
        const std::int32_t key = HitTest(mouse.point);
        if (key < m_lowestKey || key >= m_endKey) {
            return false;
        }
        // Passing the new note is enough for a slide, since SetPressedNote also turns off the one
        // left behind.
        SetPressedNote(GetNote(key));
        return true;
    }
    case CPimMouseInfo::kLeftUp:
        if (!HasCapture()) {
            return false;
        }
        SetCapture(false);
        // No note equals -1, so this switches off the sounding notes of the keyboard's range.
        SetPressedNote(-1);
        return true;
    default:
        return false;
    }
}

// Makes the given note the only one on within this keyboard's range. Notes of other keys are left
// alone, and nothing happens without a key states value or a buffer manager.
void CPimKeyboardControl::SetPressedNote(std::int64_t pressedNote) {
    CPimValue* keyStates = GetValue(0);
    CPimBufferManager* buffers = PimGetViewBufferManager();
    if (!keyStates || !buffers) {
        return;
    }
    const CPimValue* velocityValue = GetValue(m_velocityReference);
    const std::int64_t velocity = velocityValue ? velocityValue->GetInteger() : 0;
    // The value may hold fewer than 128 notes: only notes it holds are written.
    CPimNumbers states = keyStates->GetData();
    std::vector<std::size_t> offs;
    std::vector<std::size_t> ons;
    // Sorts the changes into two lists before writing. A note already in the wanted state enters
    // neither, so holding the pointer on one key does not restart it.
    for (std::int32_t key = m_lowestKey; key < m_endKey; ++key) {
        const std::int64_t note = GetNote(key);
        if (note < 0 || note >= kNoteCount || note >= static_cast<std::int64_t>(states.size())) {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(note);
        const bool on = states[at] >= 1;
        const bool wanted = note == pressedNote;
        if (on && !wanted) {
            offs.push_back(at);
        } else if (!on && wanted) {
            ons.push_back(at);
        }
    }
    // Note-offs first, each half in its own commit.
    for (const std::size_t at : offs) {
        // A release is stored as the negative velocity. Sliding from note 60 to 62 at velocity 100
        // first commits -100 for 60, then 100 for 62.
        states[at] = KeyboardClamp32(-velocity);
    }
    buffers->SetData(*keyStates, states);
    PimCommitChanges();
    for (const std::size_t at : ons) {
        states[at] = KeyboardClamp32(velocity);
    }
    // The second write starts from the same local copy, so it still carries the releases made
    // above.
    buffers->SetData(*keyStates, states);
    PimCommitChanges();
}

// Takes the copy that Draw uses to choose between normal and pressed images. Entries beyond the
// size of m_states are ignored.
void CPimKeyboardControl::Refresh() {
    const CPimValue* keyStates = GetValue(0);
    const CPimNumbers data = keyStates ? keyStates->GetData() : CPimNumbers{};
    // Notes the value does not hold are off.
    m_states.fill(0);
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), m_states.size()), m_states.begin());
}
