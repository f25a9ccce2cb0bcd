#pragma once

// Asks the outside readers (python3-mido and midicsv, through
// smf_export_read.py) what exported files hold.

#include "Editor/domain/tests/RunProgram.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace SmfExportTest {

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Per file, the events both readers found (they must agree), one a line,
// after the header line "format F tracks T division D".
inline std::map<std::string, std::vector<std::string>> ReadOutside(const std::vector<std::string>& paths)
{
    std::vector<std::string> command{"/usr/bin/python3",
                                     std::string(ZTE_SOURCE_DIR) + "/Editor/domain/tests/smf_export_read.py"};
    command.insert(command.end(), paths.begin(), paths.end());
    std::string output;
    EXPECT_EQ(RunProgram(command, &output), 0) << "an outside reader refused a file, or the two disagree";
    std::map<std::string, std::vector<std::string>> files;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : Lines(output)) {
        if (line.rfind("file ", 0) == 0)
            current = &files[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    return files;
}

}  // namespace SmfExportTest
