/*
 * Defines the wave file formats as constants whose numbers match the rows of their string table.
 */
#pragma once

#include "foundation/gt/Enumeration.h"
#include "foundation/gt/StringTable.h"

namespace SL {

// The wave file formats the library reads and writes.
class CWaveFileFormat : public GT::CEnumeration<CWaveFileFormat>
{
public:
    using CEnumeration::CEnumeration;

    static const GT::CStringTable& GetStringTable();

    static const CWaveFileFormat INVALID;
    static const CWaveFileFormat AIFF;
    static const CWaveFileFormat WINWAVE;
};

// Defined after the class, which must be complete first; inline lets several source files include
// them.
inline const CWaveFileFormat CWaveFileFormat::INVALID{0};
inline const CWaveFileFormat CWaveFileFormat::AIFF{1};
inline const CWaveFileFormat CWaveFileFormat::WINWAVE{2};

} // namespace SL
