/*
 * Tests saving and loading a root struct as a data file, the padding of header fields, and the
 * mirroring of values between structs. The fixture builds a small value tree, binds the data file
 * to its first root struct and catches the framework's error and queued texts. Most file tests
 * save or write a file, then compare its bytes, the struct's data and the queued message. A
 * refused load or save has to leave the struct or the target file as it was and queue exactly one
 * message.
 */
#include "framework/core/PimDataFile.h"
#include "framework/values/PimStruct.h"

#include "foundation/gt/LanguageStringTable.h"
#include "framework/values/tests/ValueTreeFixture.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Two root structs of the same type give the mirror test equal offsets at different addresses. The
// third has a name too long for the 64-byte name field, for the test of refused saves.
const char* const kScript = R"(
<structType><type>common</type><name>$name</name><address>$address</address>
  <value><type>int2x7</type><name>tempo</name><range>20,300</range><default>120</default></value>
  <value><type>int1x7</type><name>level</name><default>64</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>common</type><name>common</name><address>00 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
<struct><type>root</type><name>other</name><address>20 00 00 00</address></struct>
<struct><type>root</type><name>a23456789012345678901234567890123456789012345678901234567890123456</name>
  <address>30 00 00 00</address></struct>
)";

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the zero bytes and line feeds of a file as they are, so sizes and offsets
    // can be compared.
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

class PimDataFileTest : public CValueTreeFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Build(kScript)) << errors.GetText();
        // The framework gets both outputs; the fixture keeps the pointers only to read the texts
        // and deletes neither.
        m_errors = new CPimTextOutStringStream;
        m_queued = new CPimTextOutBuffer;
        PimGetFramework().SetErrorTextOut(m_errors);
        PimGetFramework().SetBufferedTextOut(m_queued);
        // Entries 4 and 5 are the texts queued for a failed load and a failed save; known words
        // here let the tests compare them exactly.
        PimGetLocalizedStrings().SetString(0, 4, "read failed");
        PimGetLocalizedStrings().SetString(0, 5, "write failed");
        m_file.SetRootStruct(&Root(0));
        m_file.SetKind("song");
    }
    void TearDown() override {
        // The framework and the string table are shared between tests, so the outputs and texts of
        // this one are taken out again.
        PimGetFramework().SetErrorTextOut(nullptr);
        PimGetFramework().SetBufferedTextOut(nullptr);
        PimGetLocalizedStrings().Clear();
    }
    CPimRootStruct& Root(std::size_t i) { return static_cast<CPimRootStruct&>(*buffers.GetRootStructs()[i]); }
    // The struct's data as it is expected after the header of a saved file.
    std::string Data(std::size_t i) {
        std::ostringstream data;
        Root(i).WriteData(data);
        return data.str();
    }

    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "datafile"};
    CPimDataFile m_file;
    CPimTextOutStringStream* m_errors = nullptr;
    CPimTextOutBuffer* m_queued = nullptr;
};

TEST_F(PimDataFileTest, HeaderHoldsTagNameAndKindInTheirFields) {
    // Makes the struct modified first, so that the save can be seen to clear the mark.
    buffers.SetValue(Value("wq.common.level"), 99);
    ASSERT_TRUE(Root(0).IsModified());
    const std::string path = m_folder / "song.dat";
    ASSERT_TRUE(m_file.Save(path)) << m_errors->GetText();
    EXPECT_FALSE(Root(0).IsModified());
    const std::string bytes = ReadAll(path);
    // The header is 16 bytes of tag, 64 of name, 16 of kind and 160 zero bytes, which makes 256;
    // the data follows at once.
    ASSERT_EQ(bytes.size(), 256 + Data(0).size());
    EXPECT_EQ(bytes.substr(0, 16), "PimDataFile00001");
    EXPECT_EQ(bytes.substr(16, 64), "wq" + std::string(62, ' '));
    EXPECT_EQ(bytes.substr(80, 16), "song" + std::string(12, ' '));
    EXPECT_EQ(bytes.substr(96, 160), std::string(160, '\0'));
    EXPECT_EQ(bytes.substr(256), Data(0));
}

TEST_F(PimDataFileTest, SavedDataLoadsBack) {
    const std::string path = m_folder / "song.dat";
    buffers.SetValue(Value("wq.common.tempo"), 250);
    ASSERT_TRUE(m_file.Save(path));
    // 30 is neither the saved 250 nor the default 120, so only a real load can bring 250 back.
    buffers.SetValue(Value("wq.common.tempo"), 30);
    ASSERT_TRUE(m_file.Load(path)) << m_errors->GetText();
    EXPECT_EQ(Value("wq.common.tempo").GetInteger(), 250);
    EXPECT_FALSE(Root(0).IsModified());
    EXPECT_EQ(m_errors->GetText(), "");
}

TEST_F(PimDataFileTest, MalformedFilesAreRefusedAndChangeNothing) {
    const std::string path = m_folder / "good.dat";
    ASSERT_TRUE(m_file.Save(path));
    const std::string good = ReadAll(path);
    std::string otherKind = good;
    // The kind field starts at 16 + 64 = 80. Four characters replace "song", so the size stays
    // right and only the kind differs.
    otherKind.replace(80, 4, "kit ");
    std::string otherName = good;
    // Names a struct that does exist in the tree but is not the one the file is bound to.
    otherName.replace(16, 5, "other");
    std::string otherTag = good;
    otherTag[15] = '2';
    std::string padded = good;  // fields are trimmed on reading: tabs and line feeds too
    // The name field starts at 16 and "wq" takes two bytes, so 18 is the first byte of its
    // padding.
    padded.replace(18, 2, "\t\n");
    // The sizes sit at the limits: 255 bytes lack one of the header, 256 have no data, and one
    // byte less than the whole file cuts the data short.
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"empty", "", false},
        {"short header", good.substr(0, 255), false},
        {"header only", good.substr(0, 256), false},
        {"short body", good.substr(0, good.size() - 1), false},
        {"another kind", otherKind, false},
        {"another struct", otherName, false},
        {"another tag", otherTag, false},
        {"garbage", std::string(400, '\xA5'), false},
        {"trailing bytes are ignored", good + "xyz", true},
        {"blanks in fields", padded, true},
    };
    // The good file holds the default level of 64, so a refused load that had copied some of its
    // data would show against this 7. The edit also sets the modified mark that a refusal must
    // keep.
    buffers.SetValue(Value("wq.common.level"), 7);
    const std::string before = Data(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = m_folder.Write("case.dat", c.bytes);
        EXPECT_EQ(m_file.Load(file), c.loads);
        if (!c.loads) {
            EXPECT_EQ(Data(0), before);
            EXPECT_TRUE(Root(0).IsModified());
            EXPECT_EQ(m_queued->GetText(), "read failed");
        }
        // A load that succeeds brings back 64 and clears the mark, so the starting state is made
        // anew for the next case.
        buffers.SetValue(Value("wq.common.level"), 7);
        // Empties the queue; otherwise the messages of several cases would run together and the
        // exact comparison would fail.
        m_queued->Flush(nullptr);
    }
    EXPECT_FALSE(m_file.Load(m_folder / "missing.dat"));
    EXPECT_EQ(m_queued->GetText(), "read failed");
    EXPECT_EQ(m_errors->GetText(), "") << "the data file reports through its queued message only";
}

TEST_F(PimDataFileTest, SaveRefusesBeforeTouchingTheTarget) {
    const std::string path = m_folder.Write("keep.dat", "old contents");
    // Blanks at either end of a kind are refused because fields are trimmed on reading: "song "
    // would come back as "song" and no longer match.
    const struct {
        const char* name;
        std::size_t root;
        const char* kind;
        bool bound;
    } cases[] = {
        {"no root struct", 0, "song", false},
        {"name longer than 64", 2, "song", true},
        {"kind longer than 16", 0, "abcdefghijklmnopq", true},
        {"kind with a blank at its end", 0, "song ", true},
        {"kind with a blank at its start", 0, " song", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps the fixture's file bound to its struct and kind for
        // the checks after the loop.
        CPimDataFile file;
        file.SetRootStruct(c.bound ? &Root(c.root) : nullptr);
        file.SetKind(c.kind);
        EXPECT_FALSE(file.Save(path));
        EXPECT_EQ(ReadAll(path), "old contents");
        EXPECT_EQ(m_queued->GetText(), "write failed");
        m_queued->Flush(nullptr);
    }
    m_file.SetKind("abcdefghijklmnop");  // exactly 16 fits
    EXPECT_TRUE(m_file.Save(path));
    EXPECT_FALSE(m_file.Save(m_folder / "no folder/x.dat"));
    EXPECT_EQ(m_queued->GetText(), "write failed");
    EXPECT_EQ(m_errors->GetText(), "") << "the data file reports through its queued message only";
}

TEST(PimDataFileFieldTest, FieldsArePaddedCutAndTrimmed) {
    // A field has no terminating zero, so the length has to be given whenever it is turned into a
    // string.
    char field[8];
    PimStringToField("abc", field, 8);
    EXPECT_EQ(std::string(field, 8), "abc     ");
    PimStringToField("abcdefghij", field, 8);
    EXPECT_EQ(std::string(field, 8), "abcdefgh");
    // Only the ends are trimmed: the blank between "ab" and "c" stays.
    EXPECT_EQ(PimStringFromField(" \tab c\n ", 8), "ab c");
    EXPECT_EQ(PimStringFromField("        ", 8), "");
    EXPECT_EQ(&CPimDataFile::GetInstance(), &CPimDataFile::GetInstance());
    CPimDataFile replacement;
    CPimDataFile::SetInstance(&replacement);
    EXPECT_EQ(&CPimDataFile::GetInstance(), &replacement);
    // The replacement dies at the end of this test, so the pointer to it must not stay set for
    // later callers.
    CPimDataFile::SetInstance(nullptr);
}

TEST_F(PimDataFileTest, MirrorCopiesAChangedValueToTheSameOffsetInOtherRanges) {
    CPimStruct* wq = nullptr;
    CPimStruct* other = nullptr;
    ASSERT_TRUE(buffers.FindStruct("wq.common", wq));
    ASSERT_TRUE(buffers.FindStruct("other.common", other));
    CPimDataMirror mirror;
    mirror.AddRange(*wq);
    mirror.AddRange(*other);
    // Cleared here and again after the edit, so that the list checked below holds only what the
    // mirror itself changed.
    buffers.ClearChanged();
    CPimValue& level = Value("wq.common.level");
    buffers.SetValue(level, 33);
    buffers.ClearChanged();
    ASSERT_TRUE(mirror.Mirror({&level}, buffers));
    EXPECT_EQ(Value("other.common.level").GetInteger(), 33);
    EXPECT_EQ(buffers.GetChangedValues(), (CPimValueList{&Value("other.common.level")}));
    EXPECT_EQ(Value("other.common.tempo").GetInteger(), 120);  // neighbours untouched

    // Bits follow the order in which ranges were added: bit 0 is wq, and the clear bit 1 turns
    // other off. No target is left, so Mirror returns false and other keeps 33 while wq holds 44.
    mirror.SetEnabledMask(0x1);  // the other range is off
    buffers.SetValue(level, 44);
    EXPECT_FALSE(mirror.Mirror({&level}, buffers));
    EXPECT_EQ(Value("other.common.level").GetInteger(), 33);

    // A range too short for the value at its offset gets no copy.
    CPimDataMirror shorter;
    shorter.AddRange(*wq);
    // The level comes after the two-byte tempo, so a range of 2 bytes from offset 0 ends just
    // before it.
    shorter.AddRange(*other, 0, 2);
    EXPECT_FALSE(shorter.Mirror({&level}, buffers));
}

}  // namespace
