#pragma once

// The model's three working copies as the tests of Undo and Redo compare them:
// field by field, as the bytes their device files would hold, with the TEMPO
// field and the edited flags, and with the values the fields show.

#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/EditHistory.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "framework/values/PimBuffer.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace WorkingCopiesTest {

// The bytes of a device file holding the entity first; the file skips over
// its reserved bytes, so it goes through a file of its own.
template <typename List, typename Entity>
std::string FileBytes(bool (*write)(std::ostream&, const List&), const Entity& entity)
{
    const Platform::CTempFolder folder{ZTE_BINARY_DIR, "undo-bytes"};
    const std::string path = folder / "file";
    {
        std::ofstream file(path, std::ios::binary);
        EXPECT_TRUE(write(file, List{entity}));
    }
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::string PatternBytes(const CPattern& pattern) { return FileBytes(&WritePatternFile, pattern); }
inline std::string ArrangeBytes(const CArrange& arrange) { return FileBytes(&WriteArrangeFile, arrange); }
inline std::string DrumKitBytes(const CDrumKit& kit) { return FileBytes(&WriteDrumKitFile, kit); }

inline int ValueNumber(const CPimValue* value) { return value ? value->GetInteger() : -1; }

struct CCopies {
    CPattern pattern;
    CArrange arrange;
    CDrumKit kit;
    int tempo = 0;
    // "isEdit" of the pattern, the arrangement and the kit.
    std::array<int, 3> edited{};
};

inline CCopies TakeCopies(const CModel& model)
{
    const CBufferAccessor& v = CBufferAccessor::GetInstance();
    return {model.GetWorkingPattern(), model.GetWorkingArrange(), model.GetWorkingDrumKit(),
            ValueNumber(v.GetTempo()),
            {ValueNumber(v.GetPatternIsEdit()), ValueNumber(v.GetArrangeIsEdit()), ValueNumber(v.GetDrumKitIsEdit())}};
}

// The working copies equal the expected ones field by field and byte by byte,
// and the fields show them.
inline void ExpectCopies(const CModel& model, const CCopies& expected, const char* when)
{
    SCOPED_TRACE(when);
    const CCopies now = TakeCopies(model);
    EXPECT_TRUE(SamePattern(now.pattern, expected.pattern));
    EXPECT_EQ(now.pattern.notes.size(), expected.pattern.notes.size());
    EXPECT_TRUE(PatternBytes(now.pattern) == PatternBytes(expected.pattern)) << "the pattern's bytes differ";
    EXPECT_TRUE(SameArrange(now.arrange, expected.arrange));
    EXPECT_TRUE(ArrangeBytes(now.arrange) == ArrangeBytes(expected.arrange)) << "the arrangement's bytes differ";
    EXPECT_TRUE(SameDrumKit(now.kit, expected.kit));
    EXPECT_TRUE(DrumKitBytes(now.kit) == DrumKitBytes(expected.kit)) << "the kit's bytes differ";
    EXPECT_EQ(now.tempo, expected.tempo);
    const CBufferAccessor& v = CBufferAccessor::GetInstance();
    EXPECT_EQ(ValueNumber(v.GetPatternLength()), now.pattern.length);
    EXPECT_EQ(ValueNumber(v.GetPatternTimeSig()), now.pattern.timeSignature);
    EXPECT_EQ(v.GetPatternName()->GetString(), PadBufferString(now.pattern.name, 8));
    EXPECT_EQ(v.GetArrangeName()->GetString(), PadBufferString(now.arrange.name, 8));
}

}  // namespace WorkingCopiesTest
