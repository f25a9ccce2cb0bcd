/*
 * Checks how a script becomes a tree of structs and values: type definitions are copied for each
 * use, addresses and sizes are laid out, bytes are allocated and defaults written. A failing build
 * writes its innermost cause first and then a line for each level up to the root, and the tests
 * compare that text in full. Those that build several scripts close the buffers in between and
 * collect messages in a text of their own. One test skips the script and puts a tree together by
 * hand, to reach ranges that no address text can express.
 */
#include "ValueTreeFixture.h"

#include "framework/values/PimStruct.h"

#include <gtest/gtest.h>

namespace {

// The worked example: a kit of three pads, each a level byte and a two-byte pitch.
const char* const kKitScript = R"(
<structType><type>pad</type><name>$name</name><address>$address</address><size>00 04</size>
  <value><type>int1x7</type><name>level</name></value>
  <value><type>int2x7</type><name>pitch</name><range>0,1000</range><default>500</default></value>
</structType>
<structType><type>kit</type><name>$name</name><address>$address</address>
  <struct><type>pad</type><name>pads</name><address>00 00</address><address>00 04</address><address>00 08</address></struct>
</structType>
<struct><type>kit</type><name>demo</name><address>10 00 00 00</address></struct>
)";

using CStructBuilder = CValueTreeFixture;

// The struct element lists three addresses, so it is expanded into three copies. Each gets its
// number in brackets after the name, and its own address replaces the $address macro in the pad
// type.
TEST_F(CStructBuilder, BuildsRepeatedStructsWithIndexedNamesAndAddresses) {
    ASSERT_TRUE(Build(kKitScript)) << errors.GetText();
    ASSERT_EQ(buffers.GetRootStructs().size(), 1u);
    const CPimStruct& root = *buffers.GetRootStructs()[0];
    // The address bytes carry 7 bits each, so 10 00 00 00 is 0x10 * 2^21 = 0x02000000. Three pads
    // of four bytes follow, and the end of a range is the first address behind it.
    EXPECT_EQ(root.GetAbsoluteRange(), CPimAddressRange(0x02000000, 0x0200000C));
    ASSERT_EQ(root.GetChildStructs()->size(), 3u);
    const char* const names[] = {"pads[0]", "pads[1]", "pads[2]"};
    for (int i = 0; i < 3; ++i) {
        const CPimStruct& pad = *(*root.GetChildStructs())[static_cast<std::size_t>(i)];
        EXPECT_EQ(pad.GetName(), names[i]);
        EXPECT_EQ(pad.GetKind(), CPimStruct::kLeaf);
        // The pads are four bytes long because their type says so; level and pitch fill just three
        // of them.
        EXPECT_EQ(pad.GetAddressRange(), CPimAddressRange(4 * i, 4 * i + 4));
    }
    CPimValue& pitch = Value("demo.pads[2].pitch");
    // Relative to the pad, pitch comes right after the level byte. The absolute range adds the
    // start of the pad: 0x02000000 + 8 + 1.
    EXPECT_EQ(pitch.GetAddressRange(), CPimAddressRange(1, 3));
    // 10 00 00 09 to 10 00 00 0B as device addresses.
    EXPECT_EQ(pitch.GetAbsoluteRange(), CPimAddressRange(0x02000009, 0x0200000B));
    EXPECT_EQ(pitch.GetFullName(), "demo.pads[2].pitch");
    EXPECT_EQ(pitch.GetInteger(), 500); // defaults set after building
}

TEST_F(CStructBuilder, CopiesOwnTheirBytesAndShareDefinitions) {
    ASSERT_TRUE(Build(kKitScript)) << errors.GetText();
    CPimValue& first = Value("demo.pads[0].level");
    CPimValue& second = Value("demo.pads[1].level");
    // The same object and not merely an equal one: a definition is shared by all copies, so
    // altering it would affect every pad.
    EXPECT_EQ(&first.GetDefinition(), &second.GetDefinition());
    first.SetInteger(9);
    // The second pad still has the default, 64, although the first now holds 9, so the copies have
    // separate bytes.
    EXPECT_EQ(second.GetInteger(), 64);
    EXPECT_NE(first.GetBytes(), second.GetBytes());
    // Values lead back to the copy they belong to. If copying left the parent of the first pad in
    // place, full names and addresses of the others would be wrong.
    EXPECT_EQ(first.GetParentStruct()->GetName(), "pads[0]");
    EXPECT_EQ(second.GetParentStruct()->GetName(), "pads[1]");
}

TEST_F(CStructBuilder, DumpsAsTheGoldenText) {
    ASSERT_TRUE(Build(R"(
<structType><type>pad</type><name>$name</name><address>$address</address><size>00 04</size>
  <value><type>int1x7</type><name>level</name></value>
  <value><type>string</type><name>tag</name><size>00 02</size><default>A</default></value>
</structType>
<structType><type>kit</type><name>$name</name><address>$address</address>
  <struct><type>pad</type><name>pads</name><address>00 00</address><address>00 04</address></struct>
</structType>
<struct><type>kit</type><name>demo</name><address>10 00 00 00</address></struct>
)")) << errors.GetText();
    CPimTextOutStringStream dump;
    buffers.Dump(dump);
    // The comparison is exact, blanks included. In the data, 40 is the level 64, 41 is the letter
    // A, 20 the blank that pads the tag and 00 the fourth byte, which no value uses. The types
    // appear as their codes: 0 is int1x7 and 7 is string.
    EXPECT_EQ(dump.GetText(),
              "    <!-- root structs -->\n"
              "        demo, address=02000000 02000008, \n"
              "        <!--child structs-->\n"
              "            demo.pads[0], address=02000000 02000004, data=40 41 20 00 \n"
              "            <!--child values-->\n"
              "                demo.pads[0].level, address=02000000 02000001, type=0, range=0 127, default=64, value=64\n"
              "                demo.pads[0].tag, address=02000001 02000003, type=7, range=32 127, default=A, value=A "
              "demo.pads[1], address=02000004 02000008, data=40 41 20 00 \n"
              "            <!--child values-->\n"
              "                demo.pads[1].level, address=02000004 02000005, type=0, range=0 127, default=64, value=64\n"
              "                demo.pads[1].tag, address=02000005 02000007, type=7, range=32 127, default=A, value=A "
              "<!-- MIDI structs -->\n");
    CPimTextOutStringStream tree;
    buffers.DumpTree(tree);
    // The values of the second pad are shortened to a colon, since the first pad has already shown
    // them.
    EXPECT_EQ(tree.GetText(),
              "    demo\n"
              "        demo.pads[0]\n"
              "            demo.pads[0].level\n"
              "            demo.pads[0].tag\n"
              "        demo.pads[1]\n"
              "            :\n");
}

TEST_F(CStructBuilder, LaysOutValuesAndStructsWithoutAddresses) {
    ASSERT_TRUE(Build(R"(
<structType><type>pair</type><name>$name</name>
  <value><type>int2x7</type><name>a</name></value>
  <value><type>int1x7</type><name>b</name></value>
  <value><type>int1x7</type><name>c</name><address>00 08</address></value>
  <value><type>int1x7</type><name>d</name></value>
</structType>
<structType><type>empty</type><name>$name</name></structType>
<structType><type>top</type><name>$name</name>
  <struct><type>pair</type><name>one</name></struct>
  <struct><type>pair</type><name>two</name></struct>
  <struct><type>empty</type><name>none</name></struct>
</structType>
<struct><type>top</type><name>t</name></struct>
)")) << errors.GetText();
    // A value without an address starts where the one before it ends. So a takes 0-2 and b 2-3, c
    // jumps to its own address 8, and d continues from there at 9.
    EXPECT_EQ(Value("t.one.a").GetAddressRange(), CPimAddressRange(0, 2));
    EXPECT_EQ(Value("t.one.b").GetAddressRange(), CPimAddressRange(2, 3));
    EXPECT_EQ(Value("t.one.d").GetAddressRange(), CPimAddressRange(9, 10));
    CPimStruct* two = nullptr;
    ASSERT_TRUE(buffers.FindStruct("t.two", two));
    // Struct "one" has no size and ends with its last value, at 10, the gap before c included.
    // "two" starts there and is just as long.
    EXPECT_EQ(two->GetAddressRange(), CPimAddressRange(10, 20));
    CPimStruct* none = nullptr;
    ASSERT_TRUE(buffers.FindStruct("t.none", none));
    // An empty struct takes no room but still has a place, behind "two". The root then ends at 20
    // without having a size in the script.
    EXPECT_EQ(none->GetAddressRange(), CPimAddressRange(20, 20));
    EXPECT_EQ(buffers.GetRootStructs()[0]->GetAddressRange(), CPimAddressRange(0, 20));
}

// A single address is an ordinary parameter: the struct is found as "only", without [0], and is
// placed at 5.
TEST_F(CStructBuilder, RepetitionNeedsTheParameterMoreThanOnce) {
    ASSERT_TRUE(Build(R"(
<structType><type>cell</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>v</name></value>
</structType>
<structType><type>once</type><name>$name</name>
  <struct><type>cell</type><name>only</name><address>00 05</address></struct>
</structType>
<struct><type>once</type><name>r</name></struct>
)")) << errors.GetText();
    CPimStruct* only = nullptr;
    ASSERT_TRUE(buffers.FindStruct("r.only", only));
    EXPECT_EQ(only->GetAddressRange(), CPimAddressRange(5, 6));
}

struct CFailureCase {
    const char* name;
    const char* script;
    // The complete text expected, so an additional or missing message fails the case as well.
    const char* messages;
};

TEST_F(CStructBuilder, ReportsWhatStopsTheBuild) {
    // The messages run from the cause outwards. A type that contains itself, directly or through
    // another, has to end with an error and not in endless expansion. Faults in the definitions
    // end with "Unable to convert root struct definition"; ranges that don't fit are noticed
    // later, when the finished tree is attached, and end with "Unable to create root struct".
    const CFailureCase cases[] = {
        {"missing root type", "<struct><type>nothing</type></struct>",
         "Unable to find struct type definition. : nothing\n"
         "Unable to convert root struct definition nothing to root struct.\n"},
        {"missing child type",
         "<structType><type>a</type><name>a</name><struct><type>gone</type></struct></structType>"
         "<struct><type>a</type></struct>",
         "Unable to find child struct type definition : gone\n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"type that contains itself", "<structType><type>a</type><name>a</name><struct><type>a</type></struct></structType>"
         "<struct><type>a</type></struct>",
         "Unable to convert child struct definition : a\n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"type that contains itself through another",
         "<structType><type>a</type><name>a</name><struct><type>b</type></struct></structType>"
         "<structType><type>b</type><name>b</name><struct><type>a</type></struct></structType>"
         "<struct><type>a</type></struct>",
         "Unable to convert child struct definition : a\n"
         "Unable to convert child struct definition : b\n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"structs and values in a leaf",
         "<structType><type>v</type><name>v</name><value><type>int1x7</type><name>x</name></value></structType>"
         "<structType><type>mixed</type><name>m</name><struct><type>v</type></struct>"
         "<value><type>int1x7</type><name>y</name></value></structType>"
         "<structType><type>top</type><name>t</name><struct><type>mixed</type></struct></structType>"
         "<struct><type>top</type></struct>",
         "Struct type has both structs and values. : mixed\n"
         "Unable to convert child struct definition : mixed\n"
         "Unable to convert root struct definition top to root struct.\n"},
        {"unresolved macro", "<structType><type>a</type><name>$nothing</name></structType><struct><type>a</type></struct>",
         "Unable to resolve macros. : a\n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"unknown struct tag", "<structType><type>a</type><name>a</name><colour>red</colour></structType>"
                               "<struct><type>a</type></struct>",
         "Struct type contains unknown tags. : a : colour, \n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"values directly in a root",
         "<structType><type>a</type><name>a</name><value><type>int1x7</type><name>y</name></value></structType>"
         "<struct><type>a</type></struct>",
         "Root struct or node struct can not have child values. : a\n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"unknown value tag",
         "<structType><type>v</type><name>v</name><value><type>int1x7</type><name>x</name><step>2</step></value>"
         "</structType><structType><type>a</type><name>a</name><struct><type>v</type></struct></structType>"
         "<struct><type>a</type></struct>",
         "Value type contains unknown tags. : int1x7 : step, \n"
         "Unable to convert child struct definition : v\n"
         "Unable to convert root struct definition a to root struct.\n"},
        {"value beyond its struct",
         "<structType><type>leaf</type><name>l</name><size>00 02</size>"
         "<value><type>int1x7</type><name>x</name><address>00 02</address></value></structType>"
         "<structType><type>a</type><name>a</name><struct><type>leaf</type></struct></structType>"
         "<struct><type>a</type></struct>",
         "Value address range exceeds parent struct's one. : a.l.x\n"
         "Unable to create root struct a.\n"},
        {"struct beyond its parent",
         "<structType><type>leaf</type><name>l</name><size>00 02</size>"
         "<value><type>int1x7</type><name>x</name></value></structType>"
         "<structType><type>mid</type><name>m</name><size>00 01</size><struct><type>leaf</type></struct></structType>"
         "<structType><type>a</type><name>a</name><struct><type>mid</type></struct></structType>"
         "<struct><type>a</type></struct>",
         "Struct a.m.l address range exceeds parent struct's one.\n"
         "Unable to create root struct a.\n"},
        {"struct address of five bytes",
         "<structType><type>a</type><name>a</name><address>7F 7F 7F 7F 7F</address></structType>"
         "<struct><type>a</type></struct>",
         "Struct address is invalid. : a : 7F 7F 7F 7F 7F\n"
         "Unable convert struct from element definitions. : a\n"
         "Unable to convert root struct definition a to root struct.\n"},
    };
    for (const CFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and reuse type names such as "a", so both managers are
        // closed before the next script is built.
        buffers.Close();
        resources.Close();
        CPimTextOutStringStream fresh;
        buffers.SetErrorOutput(&fresh);
        resources.SetErrorOutput(&fresh);
        EXPECT_FALSE(Build(c.script));
        EXPECT_EQ(fresh.GetText(), c.messages);
    }
    // The text of a case ends with its pass through the loop, so the managers are pointed back at
    // the output that belongs to the fixture.
    buffers.SetErrorOutput(&errors);
    resources.SetErrorOutput(&errors);
}

// Ranges no address text gives (four 7-bit bytes at most), as code building a tree
// by hand might: a struct or value must never reach outside its parent's bytes.
TEST_F(CStructBuilder, AttachRefusesRangesBeforeTheParentOrWrappingPastTheLargestAddress) {
    // Each range would slip past a simpler check against a parent of four bytes. {-1, 1} ends
    // inside it, and {3, 2} has both ends inside. In the last one, a length of 3 carries the end
    // past the largest number to a negative one, which is less than 4.
    const struct {
        const char* name;
        CPimAddressRange range;
    } cases[] = {
        {"begins before its parent", {-1, 1}},
        {"ends before it begins", {3, 2}},
        {"wraps past the largest address", {INT32_MAX - 1, INT32_MIN + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs each range twice, once on the value and once on the leaf, while the other one gets
        // a valid range. That way both checks are proven separately.
        for (const bool valueOutside : {true, false}) {
            // The definitions are declared before the root, because the structs and the value
            // point to them and locals are destroyed in reverse order.
            CPimStructDefinition rootDefinition;
            rootDefinition.SetName("r");
            rootDefinition.SetAddressRange({0, 4});
            CPimStructDefinition leafDefinition;
            leafDefinition.SetName("l");
            leafDefinition.SetAddressRange(valueOutside ? CPimAddressRange(0, 4) : c.range);
            CPimValueDefinition valueDefinition;
            valueDefinition.SetName("v");
            valueDefinition.SetAddressRange(valueOutside ? c.range : CPimAddressRange(0, 1));
            CPimRootStruct root;
            root.SetDefinition(&rootDefinition);
            auto leaf = std::make_unique<CPimLeafStruct>();
            leaf->SetDefinition(&leafDefinition);
            // The value is created from its definition alone; its parent becomes known when the
            // tree is attached.
            leaf->GetChildValues()->emplace_back(&valueDefinition);
            root.GetChildStructs()->push_back(std::move(leaf));
            CPimTextOutStringStream fresh;
            buffers.SetErrorOutput(&fresh);
            // This root never becomes part of the manager, yet its messages arrive in the output
            // set there. The full names in them show that the parents were already linked when the
            // check failed.
            EXPECT_FALSE(root.Attach(nullptr));
            EXPECT_EQ(fresh.GetText(), valueOutside ? "Value address range exceeds parent struct's one. : r.l.v\n"
                                                    : "Struct r.l address range exceeds parent struct's one.\n");
            // Has to happen before the end of this pass, when the text it replaces is destroyed.
            buffers.SetErrorOutput(&errors);
        }
    }
}

TEST_F(CStructBuilder, RefusesTreesBeyondTheLimits) {
    // One leaf of the largest size an address text can give.
    EXPECT_FALSE(Build("<structType><type>huge</type><name>h</name><size>7F 7F 7F 7F</size>"
                       "<value><type>int1x7</type><name>x</name></value></structType>"
                       "<structType><type>a</type><name>a</name><struct><type>huge</type></struct></structType>"
                       "<struct><type>a</type></struct>"));
    // 7F 7F 7F 7F is 2^28 - 1, so this leaf alone would need about 268 million bytes. It is
    // refused while the definition is converted, as the missing "create" message shows.
    EXPECT_EQ(errors.GetText(), "Struct type makes the value tree too large. : huge\n"
                                "Unable to convert child struct definition : huge\n"
                                "Unable to convert root struct definition a to root struct.\n");

    // Many copies of a leaf that is large but allowed on its own (2 MiB each).
    buffers.Close();
    CPimTextOutStringStream fresh;
    buffers.SetErrorOutput(&fresh);
    // 00 7F 7F 7F is 2^21 - 1 bytes. One such leaf is allowed, but forty need nearly 84 million
    // bytes together, so the limit has to count the whole tree and not a single struct.
    std::string repeated = "<structType><type>big</type><name>$name</name><address>$address</address>"
                           "<size>00 7F 7F 7F</size><value><type>int1x7</type><name>x</name></value></structType>"
                           "<structType><type>a</type><name>a</name><struct><type>big</type><name>b</name>";
    for (int i = 0; i < 40; ++i) {
        // The copies all have the same address. Overlapping is permitted, so the address range
        // stays small and the amount of memory is what stops the build.
        repeated += "<address>00 00</address>";
    }
    repeated += "</struct></structType><struct><type>a</type></struct>";
    EXPECT_FALSE(Build(repeated));
    EXPECT_EQ(fresh.GetText(), "Struct type makes the value tree too large. : big\n"
                               "Unable to convert child struct definition : big\n"
                               "Unable to convert root struct definition a to root struct.\n");

    // Copies of a small leaf of 1024 values: the root and 1023 leaves are exactly
    // 1,048,576 buffers; one leaf more is too many.
    const auto manyValues = [](int copies) {
        // A copy counts 1025 times, for the leaf and its 1024 values. With 1023 copies that is
        // 1,048,575, and the root makes it 1,048,576; with 1024 copies it is 1,049,601.
        std::string script = "<structType><type>row</type><name>$name</name><address>$address</address>";
        for (int i = 0; i < 1024; ++i) {
            script += "<value><type>int1x7</type><name>v" + std::to_string(i) + "</name></value>";
        }
        script += "</structType><structType><type>a</type><name>a</name><struct><type>row</type><name>r</name>";
        for (int i = 0; i < copies; ++i) {
            script += "<address>00 00</address>";
        }
        return script + "</struct></structType><struct><type>a</type></struct>";
    };
    buffers.Close();
    CPimTextOutStringStream counted;
    buffers.SetErrorOutput(&counted);
    // The largest tree that is accepted. Together with the refusal below it pins the limit from
    // both sides, so moving it by one leaf either way fails the test.
    EXPECT_TRUE(Build(manyValues(1023))) << counted.GetText();
    buffers.Close();
    buffers.SetErrorOutput(&counted);
    EXPECT_FALSE(Build(manyValues(1024)));
    // The text was also used for the build that succeeded, so this shows in addition that the
    // first build wrote nothing.
    EXPECT_EQ(counted.GetText(), "Struct type makes the value tree too large. : row\n"
                               "Unable to convert child struct definition : row\n"
                               "Unable to convert root struct definition a to root struct.\n");
    buffers.SetErrorOutput(&errors);
}

struct CValueCase {
    const char* type;
    const char* tags;
    // Just the first line of the expected text; the test appends the lines that the outer levels
    // add.
    const char* message; // null: builds
};

// A leaf "s" with the one value "x", inside the root "top".
std::string OneValueScript(const std::string& value) {
    // The value sits in a leaf of its own because a root can't have values directly. The tags of
    // the case follow the name, so they can hold the type and whatever else is to be tried.
    return "<structType><type>t</type><name>s</name><value><name>x</name>" + value +
           "</value></structType><structType><type>top</type><name>top</name><struct><type>t</type></struct>"
           "</structType><struct><type>top</type></struct>";
}

TEST_F(CStructBuilder, ReadsValueElements) {
    // Without tags the range is 0 to 127 and the default 64, also for int2x7; that is why a range
    // of 0,10 fails although no default is given. The suffix adds 128 to -1 for int2x4, which
    // gives 127 and fits, but adds nothing for int2x7. A blank after a number is an error. A
    // string without a size can't take even one character, while size 2 takes two.
    const CValueCase cases[] = {
        {"int1x7", "", nullptr},
        {"", "", nullptr},
        {"INT1X7", "", "Value type is unknown. : x : INT1X7\n"},
        {"int1x7", "<range>0,10</range>", "Value default is out of range [0,10]. : x : 64\n"},
        {"int2x7", "<default>-1S</default>", "Value default is out of range [0,127]. : x : -1\n"},
        {"int2x4", "<default>-1S</default>", nullptr},
        {"int1x7", "<size>00 02</size>", "Value size must be 01. : x : 02\n"},
        {"int1x7", "<default>10 </default>", "Value default is invalid. : x : 10 \n"},
        {"int1x7", "<range>0 ,127</range>", "Value range is invalid. : x : 0 ,127\n"},
        {"string", "<default>A</default>", "Value default is too long. : x : A\n"},
        {"string", "<size>00 02</size><default>AB</default>", nullptr},
        {"int1x7", "<address>01 02 03 04 05</address>", "Value address is invalid. : x : 01 02 03 04 05\n"},
        {"string", "<size>7F 7F 7F 7F 7F</size>", "Value size is invalid. : x : 7F 7F 7F 7F 7F\n"},
        {"int1x7", "<numberTableRef>steps</numberTableRef>", "Unable to find number table. : x : steps.\n"},
    };
    for (const CValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.tags);
        buffers.Close();
        CPimTextOutStringStream fresh;
        buffers.SetErrorOutput(&fresh);
        const bool built = Build(OneValueScript(std::string("<type>") + c.type + "</type>" + c.tags));
        // The messages are printed on a mismatch, so a case that should have built tells what
        // stopped it.
        EXPECT_EQ(built, c.message == nullptr) << fresh.GetText();
        if (c.message) {
            // After the cause come the value's type as written, the leaf type t and the root type
            // top.
            EXPECT_EQ(fresh.GetText(), std::string(c.message) +
                                           "Unable to convert child values from element definitions. : " + c.type +
                                           "\nUnable to convert child struct definition : t\n"
                                           "Unable to convert root struct definition top to root struct.\n");
        }
    }
    buffers.SetErrorOutput(&errors);
}

TEST_F(CStructBuilder, ValueDefinitionsUseNumberTables) {
    ASSERT_TRUE(Build(R"(
<numberTable><name>steps</name><table>10, 20, 40</table></numberTable>
<structType><type>t</type><name>s</name>
  <value><type>int1x7</type><name>x</name><numberTableRef>steps</numberTableRef><default>20</default></value>
  <value><type>int1x7</type><name>y</name><range>-64S,63S</range></value>
</structType>
<structType><type>top</type><name>top</name><struct><type>t</type></struct></structType>
<struct><type>top</type></struct>
)")) << errors.GetText();
    const CPimValueDefinition& x = Value("top.s.x").GetDefinition();
    // With a number table the index runs over its entries, 10, 20 and 40, and not over the range.
    // The default 20 is the second entry, so its index is 1.
    EXPECT_EQ(x.GetIndexCount(), 3);
    EXPECT_EQ(x.IndexToValue(2), 40);
    EXPECT_EQ(x.ValueToIndex(40), 2);
    EXPECT_EQ(x.ValueToIndex(30), 3); // absent: the count
    EXPECT_EQ(x.GetDefaultIndex(), 1);
    const CPimValueDefinition& y = Value("top.s.y").GetDefinition();
    // The suffix turns -64 and 63 into 0 and 127. Without a table the index counts from the
    // minimum, which is 0 here, so index and value are equal.
    EXPECT_EQ(y.GetIndexCount(), 128);
    EXPECT_EQ(y.IndexToValue(5), 5);
    Value("top.s.x").SetIndex(2);
    // Setting by index stores the entry of the table: index 2 writes 40, and reading the index
    // searches for 40 and finds 2 again.
    EXPECT_EQ(Value("top.s.x").GetInteger(), 40);
    EXPECT_EQ(Value("top.s.x").GetIndex(), 2);
}

} // namespace
