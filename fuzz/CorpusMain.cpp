// Runs one fuzz target, built as an ordinary program, over inputs kept on disk:
//   zte_fuzz_corpus <target> <file or folder> ...
// A folder stands for every file in it, in name order. A target that finds a fault
// aborts (the sanitizers or its own checks), so the run fails on that input, named
// last in the output. Without any input the run fails too: a lost corpus must show.
#include "fuzz/FuzzEntries.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles(const std::vector<std::string>& arguments)
{
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        if (fs::is_directory(argument)) {
            std::vector<fs::path> inFolder;
            for (const fs::directory_entry& entry : fs::directory_iterator(argument))
                if (entry.is_regular_file())
                    inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else {
            files.emplace_back(argument);
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    const auto& entries = FuzzEntries();
    const auto entry = argc < 3 ? entries.end()
                                : std::find_if(entries.begin(), entries.end(),
                                               [&](const SFuzzEntry& e) { return e.name == argv[1]; });
    if (entry == entries.end()) {
        std::cerr << "usage: zte_fuzz_corpus TARGET FILE_OR_FOLDER...\ntargets:";
        for (const SFuzzEntry& e : entries)
            std::cerr << ' ' << e.name;
        std::cerr << '\n';
        return 2;
    }
    const std::vector<fs::path> files = CorpusFiles(std::vector<std::string>(argv + 2, argv + argc));
    if (files.empty()) {
        std::cerr << entry->name << ": no inputs\n";
        return 1;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << entry->name << ": cannot read " << file << '\n';
            return 1;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::cout << entry->name << ": " << file.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
        // An empty vector's data() may be null; libFuzzer hands a valid pointer.
        const std::uint8_t none = 0;
        entry->run(bytes.empty() ? &none : bytes.data(), bytes.size());
    }
    std::cout << entry->name << ": " << files.size() << " inputs" << std::endl;
    return 0;
}
