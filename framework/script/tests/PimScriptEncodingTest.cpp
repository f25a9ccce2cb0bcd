/*
 * Checks the conversion of Shift-JIS script bytes to UTF-8 with two tables of named cases. The
 * first holds accepted input, including line ends and NUL bytes; the second holds input that must
 * be refused, with the byte offset to be reported. The case name goes into the failure message, so
 * a broken row can be found without a debugger.
 */
#include "framework/script/PimScriptEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(PimConvertScriptText, ConvertsShiftJisToUtf8AndCrLfToLf) {
    struct Case {
        const char* name;
        std::string shiftJis;
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII passes", "<a>1</a>", "<a>1</a>"},
        {"double-byte katakana", "\x83\x68\x83\x89\x83\x80", "ドラム"},
        {"half-width katakana", "\xB1\xB2", "ｱｲ"},
        {"code page 932 additions", "\x87\x40", "①"},
        {"0x5C stays a backslash", "a\\c", "a\\c"},
        {"trail byte 0x5C is no backslash", "\x95\x5C", "表"},
        {"CRLF becomes LF", "a\r\nb\r\n", "a\nb\n"},
        {"a lone CR stays", "a\rb\r", "a\rb\r"},
        {"CR CR LF keeps one CR", "a\r\r\nb", "a\r\nb"},
        {"empty", "", ""},
        {"NUL bytes pass", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so the empty case proves that the output is replaced.
        std::string utf8 = "old";
        EXPECT_TRUE(PimConvertScriptText(c.shiftJis, utf8)) << c.name;
        EXPECT_EQ(utf8, c.utf8) << c.name;
    }
}

TEST(PimConvertScriptText, RefusesInvalidBytesAndSaysWhere) {
    struct Case {
        const char* name;
        std::string shiftJis;
        std::size_t offset;
    };
    const Case cases[] = {
        {"lead byte cut by the end", "ab\x83", 2},
        {"trail byte out of range", "x\x81\x20", 1},
        {"undefined single byte 0x80", "\x80", 0},
        {"undefined single byte 0xFF", "<a>\xFF</a>", 3},
    };
    for (const auto& c : cases) {
        std::string utf8 = "old";
        // No case expects 999, so an offset that was never set is noticed. A bad pair is reported
        // at its lead byte: for x 81 20 that is 1, not 2.
        std::size_t offset = 999;
        EXPECT_FALSE(PimConvertScriptText(c.shiftJis, utf8, &offset)) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
        EXPECT_EQ(utf8, "old") << c.name;
    }
}

}  // namespace
