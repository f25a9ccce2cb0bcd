/*
 * Supplies the script text from which the tests build their value trees. The first function
 * returns the whole script: struct types holding values, a root type that places them, and one
 * instance named wq, so a value is reached by a dotted path such as "wq.common.tempo". The second
 * takes that text and rewrites parts of it by exact search, so both must be changed together. Both
 * are inline because several test sources may include the header.
 */
#pragma once

#include <string>

// A script defining the thirty values the editor binds, with the types and
// ranges the editor's own script gives them.
inline std::string EditorValueScript()
{
    // Order and spelling matter here. Marking a struct changed lists its values in this order, and
    // the tests compare against it: songName comes first, and the panel switches run from readSong
    // to toneCopy. Other code finds lines by their exact text, so a changed space or default can
    // break a search. A value added here also raises the count expected when the whole root is
    // marked. Each default lies inside its range.
    return R"(
<structType><type>common</type><name>$name</name><address>$address</address>
  <value><type>string</type><name>songName</name><size>00 08</size></value>
  <value><type>int2x7</type><name>tempo</name><range>250,2500</range><default>1200</default></value>
  <value><type>int1x7</type><name>volume</name><range>0,127</range><default>100</default></value>
  <value><type>int1x7</type><name>loop</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>click</name><range>0,1</range><default>0</default></value>
</structType>
<structType><type>patternEdit</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>currentBank</name><range>0,1</range><default>0</default></value>
  <value><type>int2x7</type><name>currentNumber</name><range>0,326</range><default>0</default></value>
  <value><type>int1x7</type><name>update</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>isEdit</name><range>0,1</range><default>0</default></value>
  <value><type>string</type><name>name</name><size>00 08</size></value>
  <value><type>int2x7</type><name>length</name><range>1,999</range><default>1</default></value>
  <value><type>int1x7</type><name>timeSig</name><range>0,31</range><default>19</default></value>
  <value><type>int1x7</type><name>velocity</name><range>1,127</range><default>100</default></value>
  <value><type>int1x7</type><name>tickResolution</name><range>1,96</range><default>24</default></value>
  <value><type>int2x7</type><name>visibleMeasure</name><range>0,998</range><default>0</default></value>
</structType>
<structType><type>arrangeEdit</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>currentBank</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>currentNumber</name><range>0,49</range><default>0</default></value>
  <value><type>int1x7</type><name>update</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>isEdit</name><range>0,1</range><default>0</default></value>
  <value><type>string</type><name>name</name><size>00 08</size></value>
  <value><type>int1x7</type><name>cellWidth</name><range>4,64</range><default>16</default></value>
</structType>
<structType><type>drumKitEdit</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>currentBank</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>currentNumber</name><range>0,8</range><default>0</default></value>
  <value><type>int1x7</type><name>update</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>isEdit</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>noteNumber</name><range>24,88</range><default>36</default></value>
  <value><type>int1x7</type><name>pan</name><range>0,127</range><default>64</default></value>
  <value><type>int1x7</type><name>level</name><range>0,100</range><default>100</default></value>
  <value><type>int1x7</type><name>choke</name><range>0,1</range><default>0</default></value>
</structType>
<structType><type>panel</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>readSong</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>writePattern</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>writeArrange</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>writeDrumKit</name><range>0,1</range><default>0</default></value>
  <value><type>int1x7</type><name>toneCopy</name><range>0,1</range><default>0</default></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>common</type><name>common</name><address>00 00</address></struct>
  <struct><type>patternEdit</type><name>patternEdit</name><address>01 00</address></struct>
  <struct><type>arrangeEdit</type><name>arrangeEdit</name><address>02 00</address></struct>
  <struct><type>drumKitEdit</type><name>drumKitEdit</name><address>03 00</address></struct>
  <struct><type>panel</type><name>panel</name><address>04 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
)";
}

// The same with the pattern editor's values as the editor's script has them: the
// velocity holds -1 for an empty cell, and the grid's cell size.
inline std::string PatternEditorValueScript()
{
    std::string script = EditorValueScript();
    // Replaces the first match only, so the search text must be one that occurs first at the place
    // meant: the name currentBank alone, for example, stands in three struct types. If nothing
    // matches, find returns npos and replace throws std::out_of_range, which stops the test
    // instead of handing it an unchanged script.
    const auto replace = [&script](const std::string& from, const std::string& to) {
        script.replace(script.find(from), from.size(), to);
    };
    // The search text ends at the name, so just the type changes; the range 1,127 and the default
    // 100 after it stay.
    replace("<type>int1x7</type><name>velocity</name>", "<type>int5x7</type><name>velocity</name>");
    // Measures now count from 1 to 999 instead of 0 to 998. The two cell sizes go in right after,
    // still inside patternEdit, so this cellWidth is "wq.patternEdit.cellWidth", apart from the
    // one in arrangeEdit with its range 4,64. The new text ends without a newline because the one
    // after the replaced line is still there.
    replace("<name>visibleMeasure</name><range>0,998</range><default>0</default></value>",
            "<name>visibleMeasure</name><range>1,999</range><default>1</default></value>\n"
            "  <value><type>int1x7</type><name>cellWidth</name><range>4,60</range><default>20</default></value>\n"
            "  <value><type>int1x7</type><name>cellHeight</name><range>4,40</range><default>18</default></value>");
    return script;
}
