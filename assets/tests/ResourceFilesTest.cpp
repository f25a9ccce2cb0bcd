// The resources the build draws: the index the shell reads, the dialog template
// of the audio-device dialog in both languages, the menu table and the cursors.
#include "foundation/ul/DialogTemplate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The macro has to expand to a string literal, since the slash is joined to it by literal
// concatenation.
const std::string kFolder = ZTE_RESOURCE_DIR "/";

// A file that cannot be opened gives an empty vector, because the stream iterator equals the end
// iterator at once. Callers therefore test for emptiness or let the parser reject it.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits tab-separated lines into fields, skipping blank lines and those starting with '#'. Two
// tabs in a row give an empty field, so "a\t\tb" has three, but a tab at the end of a line adds
// none. A missing file gives no rows.
std::vector<std::vector<std::string>> ReadTable(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

// Width and height from a PNG's header chunk; 0, 0 when the bytes are no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test must come first: 8 signature bytes, 4 of chunk length, 4 of chunk type and two
    // 4-byte numbers make the 24 bytes read below.
    if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") {
        return {0, 0};
    }
    // PNG stores numbers with the highest byte first, so the bytes 00 00 00 20 give 32.
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    return {be32(16), be32(20)};
}

TEST(ResourceFiles, EveryIndexedFileExistsAndCursorsAre32By32WithTheirHotSpots) {
    const auto rows = ReadTable(kFolder + "resources.txt");
    ASSERT_FALSE(rows.empty());
    std::map<int, std::pair<int, int>> hotSpots;
    std::set<std::string> kinds;
    for (const auto& row : rows) {
        // An ASSERT leaves the test at once, which protects the indexing of row[2] below.
        ASSERT_GE(row.size(), 3u);
        // Type and id become one key such as "cursor 3079", looked up again at the end of the
        // test.
        kinds.insert(row[0] + " " + row[1]);
        const auto bytes = ReadBytes(kFolder + row[2]);
        EXPECT_FALSE(bytes.empty()) << row[2];
        if (row[0] == "cursor") {
            ASSERT_EQ(row.size(), 5u);
            EXPECT_EQ(PngSize(bytes), std::make_pair(32u, 32u)) << row[2];
            // A repeated cursor id overwrites the earlier hot spot; text that is not a number
            // makes stoi throw, which fails the test.
            hotSpots[std::stoi(row[1])] = {std::stoi(row[3]), std::stoi(row[4])};
        }
        if (row[0] == "icon" || row[0] == "bitmap") {
            EXPECT_NE(PngSize(bytes).first, 0u) << row[2];
        }
    }
    // The cursor kinds the program registers, each with the point that acts.
    const std::map<int, std::pair<int, int>> expected = {
        {3079, {8, 7}}, {1037, {7, 8}}, {3101, {7, 5}}, {3102, {7, 5}}, {3087, {0, 3}}, {3090, {2, 1}},
        {3089, {1, 1}}, {3088, {0, 0}}, {3091, {0, 0}}, {3096, {7, 7}}, {3097, {2, 1}}, {3098, {2, 1}},
    };
    // Comparing whole maps catches an extra cursor as well as a missing or moved one.
    EXPECT_EQ(hotSpots, expected);
    // These entries only have to be present; further ones in the index are allowed.
    for (const char* needed : {"icon 3072", "bitmap 3074", "menu 3072", "dialog 3099"}) {
        EXPECT_TRUE(kinds.count(needed)) << needed;
    }
}

TEST(ResourceFiles, AudioDeviceDialogParsesInBothLanguagesWithItsControls) {
    struct SCase {
        const char* file;
        const char* caption;
        const char* driverLabel;
    };
    const SCase cases[] = {
        {"dialog-3099-en.bin", "Set Up Audio Device", "&Driver Type:"},
        {"dialog-3099-ja.bin", "オーディオデバイスの設定", "ドライバの種類(&D):"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = ReadBytes(kFolder + c.file);
        UL::CDialogTemplate dialog;
        ASSERT_TRUE(dialog.Parse(bytes.data(), bytes.size()));
        EXPECT_EQ(dialog.GetCaption(), c.caption);
        // This style bit says that the template carries its own font.
        EXPECT_TRUE(dialog.GetStyle() & UL::kDsSetFont);
        // Controls are placed relative to the dialog's corner, so they are held against its width
        // and height, not its right and bottom. With left 10 and right 210, a control may reach
        // 200.
        const UL::Rect box = dialog.GetRect();
        for (const auto& item : dialog.GetItems()) {
            // A drop-down's height is that of its open list, which may pass the bottom.
            const UL::Rect r = item.GetRect();
            const bool dropDown = item.GetClass().ordinal == 0x85;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= box.right - box.left &&
                        (dropDown || r.bottom <= box.bottom - box.top))
                << item.GetId();
        }
        // Windows reserves ids 1 and 2 for OK and Cancel, and class ordinal 0x80 is a button.
        const auto* ok = dialog.FindItem(1);
        const auto* cancel = dialog.FindItem(2);
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->GetClass().ordinal, 0x80);
        // The low four bits of a button's style hold its type; 1 is the default push button.
        EXPECT_EQ(ok->GetStyle() & 0xF, 1u) << "OK is the default button";
        EXPECT_EQ(cancel->GetClass().ordinal, 0x80);
        // Each drop-down follows its label, so the label's mnemonic reaches it.
        const auto& items = dialog.GetItems();
        for (const std::uint32_t id : {4104u, 4103u}) {
            const auto* combo = dialog.FindItem(id);
            ASSERT_TRUE(combo) << id;
            EXPECT_EQ(combo->GetClass().ordinal, 0x85) << id;
            EXPECT_TRUE(combo->GetStyle() & UL::kWsTabStop);
            // The pointer difference is a valid index only because FindItem points into the same
            // array that GetItems returns.
            const std::size_t at = static_cast<std::size_t>(combo - items.data());
            // Without this, a drop-down in first place would make the unsigned at - 1 wrap round.
            ASSERT_GT(at, 0u);
            EXPECT_EQ(items[at - 1].GetClass().ordinal, 0x82) << id;
        }
        // The loop above has already proved that 4104 exists and is not the first item, so this
        // index is valid.
        EXPECT_EQ(items[static_cast<std::size_t>(dialog.FindItem(4104) - items.data()) - 1].GetTitle().text,
                  c.driverLabel);
    }
}

TEST(ResourceFiles, MenuHasTheSameCommandsInBothLanguagesAndNoToolPopup) {
    const auto rows = ReadTable(kFolder + "menu-3072.txt");
    std::map<std::string, std::vector<std::string>> commands;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        // Groups the fourth column, the command id, by the language in the first, keeping file
        // order.
        commands[row[0]].push_back(row[3]);
        EXPECT_EQ(row[1].find("Tool"), std::string::npos);
    }
    const std::vector<std::string> expected = {"32833", "32857", "32845", "32844"};
    // Vectors compare element by element, so the order of the commands counts too.
    EXPECT_EQ(commands["en"], expected);
    EXPECT_EQ(commands["ja"], expected);
    // The lookups above would have inserted "en" and "ja" themselves, so this check is the one
    // that catches a third language.
    EXPECT_EQ(commands.size(), 2u);
}

}  // namespace
