#pragma once

// The fuzz targets built into zte_fuzz_corpus, by name (the table is generated).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SFuzzEntry
{
    std::string name;
    int (*run)(const std::uint8_t* data, std::size_t size);
};

const std::vector<SFuzzEntry>& FuzzEntries();
