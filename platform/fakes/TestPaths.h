#pragma once

// Where a test finds its fixtures (the source tree) and where it writes (the build
// tree). The build gives every test program this header and links the two values
// from one small generated unit, so that the test sources compile to the same
// objects in every checkout and a compiler cache shares them.
namespace ZteTestPaths {
extern const char* const kSourceDir;
extern const char* const kBinaryDir;
} // namespace ZteTestPaths

#define ZTE_SOURCE_DIR (::ZteTestPaths::kSourceDir)
#define ZTE_BINARY_DIR (::ZteTestPaths::kBinaryDir)
