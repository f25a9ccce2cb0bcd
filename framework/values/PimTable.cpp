/*
 * Reads named resources from script tags and writes them back as tags. A table lets the base class
 * take the name first, so that later errors can quote it, then gathers entries from its "table"
 * tags and fails if it ends up empty. Errors go to the output of the published resources, a
 * pointer shared by the whole program that has to be set before reading for messages to have a
 * destination.
 */
#include "framework/values/PimTable.h"

#include "foundation/gt/Text.h"
#include "framework/script/PimErrorOutput.h"
#include "framework/script/PimScan.h"
#include "framework/script/PimText.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <optional>

namespace {

// Not owned here. The published object has to stay alive until another pointer, or null, is
// published.
IPimResourceTables* g_publishedTables = nullptr;

constexpr std::size_t kReportedTextLimit = 400;

// Takes every tag named `name` out of `tags`, in order.
std::vector<std::string> TakeTags(CPimTags& tags, std::string_view name) {
    std::vector<std::string> taken;
    std::erase_if(tags, [&](CPimTag& tag) {
        if (tag.name != name) {
            return false;
        }
        taken.push_back(std::move(tag.content));
        return true;
    });
    return taken;
}

// The number written in a text: everything but digits, "." and "-" removed.
std::optional<double> NumberIn(std::string_view text) {
    // Units and words are dropped without being weighed: "12.5 ms" gives 12.5, and "1.5 kHz" gives
    // 1.5, less than "900 Hz".
    std::string kept;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            kept.push_back(c);
        }
    }
    double number = 0.0;
    if (!GT::ParseDouble(kept, &number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

bool CPimResource::Read(CPimTags& tags) {
    for (std::string& name : TakeTags(tags, "name")) {
        m_name = std::move(name);
    }
    return true;
}

bool CPimResource::Write(CPimTags& tags) const {
    tags.push_back({"name", m_name});
    return true;
}

bool CPimStringTable::Read(CPimTags& tags) {
    if (!CPimResource::Read(tags)) {
        return false;
    }
    for (const std::string& text : TakeTags(tags, "table")) {
        PimScanStringList(text, m_entries);
    }
    if (m_entries.empty()) {
        PimWriteErrorTo(PimGetResourceErrorTextOut(), "String table %s has no element.\n", GetName().c_str());
        return false;
    }
    return true;
}

bool CPimStringTable::Write(CPimTags& tags) const {
    CPimResource::Write(tags);
    std::string joined;
    for (const std::string& entry : m_entries) {
        std::string text = GT::XmlEscapeCopy(entry);
        // Backslashes are doubled before commas are replaced; the other way round, the backslash
        // of a new "\c" would be doubled too and the comma lost on reading. The entry "1,5" is
        // written as "1\c5".
        text = GT::ReplaceAllCopy(text, "\\", "\\\\");
        text = GT::ReplaceAllCopy(text, ",", "\\c");
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += text;
    }
    tags.push_back({"table", joined});
    return true;
}

// Takes the entry just before the first larger one. With "10", "20", "40", the text "25 ms" finds
// 40 at index 2 and gives 1; "20" gives 1 as well, and "5" gives 0. An empty table also gives 0,
// so callers should check the count before using the index.
std::size_t CPimStringTable::FindFloorIndex(std::string_view text) const {
    const std::optional<double> number = NumberIn(text);
    // The first entry that ranks above the text; unreadable entries rank below it,
    // and an unreadable text ranks below every entry.
    const auto above = std::upper_bound(m_entries.begin(), m_entries.end(), number,
                                        [](const std::optional<double>& wanted, const std::string& entry) {
                                            if (!wanted) {
                                                return true;
                                            }
                                            const std::optional<double> entryNumber = NumberIn(entry);
                                            return entryNumber && *wanted < *entryNumber;
                                        });
    const auto position = static_cast<std::size_t>(above - m_entries.begin());
    return position == 0 ? 0 : position - 1;
}

bool CPimIntegerTable::Read(CPimTags& tags) {
    if (!CPimResource::Read(tags)) {
        return false;
    }
    for (const std::string& text : TakeTags(tags, "table")) {
        // One bad item fails the whole table. The message quotes just the start of the text, which
        // keeps a long table from flooding the output.
        if (!PimScanLongList(text, m_entries)) {
            const std::string reported = text.substr(0, kReportedTextLimit);
            PimWriteErrorTo(PimGetResourceErrorTextOut(), "Number table has invalid element. : %s\n", reported.c_str());
            return false;
        }
    }
    if (m_entries.empty()) {
        PimWriteErrorTo(PimGetResourceErrorTextOut(), "Number table %s has no element.\n", GetName().c_str());
        return false;
    }
    return true;
}

bool CPimIntegerTable::Write(CPimTags& tags) const {
    CPimResource::Write(tags);
    std::string joined;
    for (const std::int32_t entry : m_entries) {
        if (!joined.empty()) {
            joined += ",";
        }
        joined += std::to_string(entry);
    }
    tags.push_back({"table", joined});
    return true;
}

void PimPublishResourceTables(IPimResourceTables* resources) { g_publishedTables = resources; }

// Null while nothing is published, so callers other than PimWriteErrorTo have to test the result.
CPimTextOut* PimGetResourceErrorTextOut() {
    return g_publishedTables ? g_publishedTables->GetErrorOutput() : nullptr;
}
