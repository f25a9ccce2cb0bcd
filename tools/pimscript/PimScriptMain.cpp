// Prints the eleven definition lists that the framework reads from a script file,
// or, with --check, checks a script for what the editor relies on.
#include "framework/core/PimFramework.h"
#include "framework/core/PimScriptPath.h"
#include "framework/script/PimTextOut.h"
#include "tools/pimscript/ScriptCheck.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Sends the framework's text to stdout. A view need not end in a null, so its length goes to
// fwrite along with it.
class CStandardOutput : public CPimTextOut {
public:
    void Output(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
};

// The definition writes itself into a string first, which then goes out between its tags. Each
// Indent(4) is undone by an Indent(-4); left unpaired, it would shift all that is printed
// afterwards.
void PrintElement(CPimTextOut& out, const char* tag, const CPimElementDefinition& definition) {
    std::string text;
    definition.Write(text);
    out.WriteFormat("<%s>\n", tag);
    out.Indent(4);
    out.Write(text);
    out.Indent(-4);
    out.WriteFormat("</%s>\n", tag);
}

// Nodes and leaves are printed before the indent is taken back, so they nest inside the type's own
// tag. The two inner tags are passed in because a structType holds struct and value, a panelType
// panel and control.
void PrintType(CPimTextOut& out, const char* tag, const char* nodeTag, const char* leafTag,
               const CPimTypeDefinition& definition) {
    std::string text;
    definition.Write(text);
    out.WriteFormat("<%s>\n", tag);
    out.Indent(4);
    out.Write(text);
    for (const CPimElementDefinition& node : definition.nodes) {
        PrintElement(out, nodeTag, node);
    }
    for (const CPimElementDefinition& leaf : definition.leaves) {
        PrintElement(out, leafTag, leaf);
    }
    out.Indent(-4);
    out.WriteFormat("</%s>\n", tag);
}

// The count goes out ahead of the list, so an empty list still leaves a line with 0.
void PrintElements(CPimTextOut& out, const char* tag, const CPimElementDefinitions& list) {
    out.WriteFormat("<!-- %s: %zu -->\n", tag, list.size());
    for (const CPimElementDefinition& definition : list) {
        PrintElement(out, tag, definition);
    }
}

void PrintTypes(CPimTextOut& out, const char* tag, const char* nodeTag, const char* leafTag,
                const CPimTypeDefinitions& list) {
    out.WriteFormat("<!-- %s: %zu -->\n", tag, list.size());
    for (const CPimTypeDefinition& definition : list) {
        PrintType(out, tag, nodeTag, leafTag, definition);
    }
}

}  // namespace

// Ends with 0 on success, 1 when the script does not open, fails its check or the output cannot be
// flushed, and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "--check") == 0) {
        const int problems = CheckScript(argv[2], argc == 4 ? argv[3] : "", std::cout);
        std::cout << (problems == 0 ? "script check passed\n" : "script check failed\n");
        return problems == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: pimscript SCRIPT.xml\n       pimscript --check SCRIPT.xml [RESOURCE_FOLDER]\n");
        return 2;
    }
    CPimFramework& framework = PimGetFramework();
    // Gathers the framework's messages as text, so that a failed Load can print them ahead of its
    // own line.
    auto* errors = new CPimTextOutStringStream;
    framework.SetErrorTextOut(errors);

    CPimScriptPath& path = CPimScriptPath::GetInstance();
    path.SetFolder("");
    path.SetFileName(argv[1]);
    if (!path.Load()) {
        std::fprintf(stderr, "%sUnable to open script. : %s\n", errors->GetText().c_str(), argv[1]);
        return 1;
    }

    CStandardOutput out;
    const CPimScriptDefinitions& d = framework.GetScriptDefinitions();
    PrintTypes(out, "structType", "struct", "value", d.structTypes);
    PrintElements(out, "struct", d.rootStructs);
    PrintElements(out, "midiStruct", d.midiStructs);
    PrintElements(out, "midiIn", d.midiIns);
    PrintElements(out, "midiOut", d.midiOuts);
    PrintTypes(out, "panelType", "panel", "control", d.panelTypes);
    PrintElements(out, "panel", d.rootPanels);
    PrintElements(out, "bitmap", d.bitmaps);
    PrintElements(out, "textWriter", d.textWriters);
    PrintElements(out, "stringTable", d.stringTables);
    PrintElements(out, "numberTable", d.numberTables);
    // Text still in the buffer is written here; a failure, such as a full disk, ends the program
    // with 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
