#pragma once

// What the drawing controls' tests share: generated picture files in a script
// folder of their own, the resource factory that gives shapes a drawer, and golden
// pictures kept as text (one character per pixel) beside the tests.

#include "ViewsFixture.h"
#include "PictureFiles.h"

#include "framework/core/PimTextWriter.h"

#include "platform/fakes/PaintSurface.h"
#include "platform/fakes/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Characters for the colours a picture may hold (0xAARRGGBB); any other colour
// reads as '?'.
using CPalette = std::map<std::uint32_t, char>;

inline std::vector<std::string> PictureRows(Platform::CPaintSurface& surface, const CPimRect& area,
                                            const CPalette& palette) {
    std::vector<std::string> rows;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::string row;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const auto found = palette.find(surface.GetPixel(x, y));
            row += found != palette.end() ? found->second : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Compares a part of the surface with golden/<name>.txt. A pixel may differ when the
// golden picture has its character within one pixel (wide pens may round a little
// differently from one painter to the next); anything else fails with the first
// differences. ZTE_UPDATE_GOLDEN=1 writes the file instead.
// `folder` is relative to the source tree.
inline ::testing::AssertionResult MatchesGolden(Platform::CPaintSurface& surface, const CPimRect& area,
                                                const CPalette& palette, const std::string& name,
                                                const std::string& folder = "framework/views/tests/golden") {
    const std::string path = std::string(ZTE_SOURCE_DIR) + "/" + folder + "/" + name + ".txt";
    const std::vector<std::string> actual = PictureRows(surface, area, palette);
    if (const char* update = std::getenv("ZTE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream out(path);
        for (const std::string& row : actual) {
            out << row << '\n';
        }
        return ::testing::AssertionSuccess() << "written " << path;
    }
    std::ifstream in(path);
    std::vector<std::string> golden;
    for (std::string row; std::getline(in, row);) {
        golden.push_back(row);
    }
    if (golden.size() != actual.size()) {
        return ::testing::AssertionFailure() << path << ": " << golden.size() << " rows, drawn " << actual.size();
    }
    std::ostringstream differences;
    int count = 0;
    const auto at = [&golden](std::int64_t x, std::int64_t y) {
        return y >= 0 && y < static_cast<std::int64_t>(golden.size()) && x >= 0 &&
                       x < static_cast<std::int64_t>(golden[static_cast<std::size_t>(y)].size())
                   ? golden[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]
                   : '\0';
    };
    for (std::size_t y = 0; y < actual.size(); ++y) {
        if (golden[y].size() != actual[y].size()) {
            return ::testing::AssertionFailure() << path << ": row " << y << " differs in length";
        }
        for (std::size_t x = 0; x < actual[y].size(); ++x) {
            const char drawn = actual[y][x];
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    near = at(static_cast<std::int64_t>(x) + dx, static_cast<std::int64_t>(y) + dy) == drawn;
                }
            }
            if (!near && count++ < 8) {
                differences << " (" << x << ", " << y << "): golden '" << golden[y][x] << "', drawn '" << drawn << "'";
            }
        }
    }
    if (count > 0) {
        std::ostringstream picture;
        for (const std::string& row : actual) {
            picture << row << '\n';
        }
        return ::testing::AssertionFailure() << path << ": " << count << " pixels differ:" << differences.str()
                                             << "\ndrawn:\n"
                                             << picture.str();
    }
    return ::testing::AssertionSuccess();
}

// The views fixture with a script folder for generated pictures and a resource
// factory, so the controls get their graph drawers.
class CPictureFixture : public CViewsFixture {
protected:
    CPictureFixture() {
        PimGetFramework().SetScriptFolder(folder.Path());
        PimGetFramework().SetResourceFactory(std::make_unique<CResourceFactory>());
    }
    ~CPictureFixture() override { PimGetFramework().SetScriptFolder(""); }

    // Builds from the script, again and again in one test: what an earlier build
    // made goes first.
    bool Rebuild(const std::string& script) {
        PimGetFramework().DestroyManagers();
        PimGetFramework().SetResourceFactory(std::make_unique<CResourceFactory>());
        return Build(script);
    }

    // Paints the root panel "main" of the given size on a white surface.
    void Paint(Platform::CPaintSurface& surface, std::int32_t width, std::int32_t height) {
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, width, height}});
    }

    Platform::CTempFolder folder{ZTE_BINARY_DIR, "pictures"};
};
