#pragma once

#include <string>

#include "foundation/gt/PairTable.h"

namespace GT {

// The name table of an enumeration type: {number, name} rows and the sentinel
// {-1, ""}, which is what unknown numbers and names map to.
class CStringTable : public CPairTable<int, std::string> {
public:
    using CPairTable<int, std::string>::CPairTable;
};

}  // namespace GT
