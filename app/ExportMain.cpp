// zte-export: patterns and arrangements to files, from the command line,
// without a window or a display. Each verb is one kind of file.

#include "Editor/domain/ExportCommand.h"
#include "Editor/domain/SmfExport.h"

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    const CMidiExportVerb midi;
    const std::vector<const IExportVerb*> verbs{&midi};
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunExportCommand("zte-export", arguments, verbs, std::cout, std::cerr);
}
