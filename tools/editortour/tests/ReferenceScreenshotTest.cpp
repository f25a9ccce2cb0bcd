// The editor as a user sees it, compared with reference pictures kept beside this
// test: the tour program starts once on the X server this test runs on (xvfb-run),
// with an empty home and a generated device, and takes the read-song chooser, the
// main window with that song and the write-pattern chooser. The pictures stay in
// the build folder; a picture that does not match gets a "-difference.png" beside
// it. ZTE_UPDATE_REFERENCE=1 takes the run's pictures as the new references.
#include "platform/fakes/Eventually.h"
#include "platform/fakes/TempFolder.h"
#include "tools/devicegen/DeviceGenerator.h"
#include "tools/editortour/PictureCompare.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The suite setup deletes this folder before each tour, so nothing kept here survives a run. The
// references lie in the source tree and are written only by an update run.
const fs::path kPictures = fs::path(ZTE_BINARY_DIR) / "tools/editortour/screenshots";
const fs::path kReferences = fs::path(ZTE_SOURCE_DIR) / "tools/editortour/reference";

// A file that is missing or cannot be decoded gives a picture of width 0, which the test's width
// checks turn into a failure.
Screenshots::SPicture Load(const fs::path& path) {
    QImage image(QString::fromStdString(path.string()));
    Screenshots::SPicture picture;
    if (image.isNull()) {
        return picture;
    }
    // In this format each pixel is one 32-bit value, whatever format the file decoded to, so a row
    // can be read as std::uint32_t below.
    image = image.convertToFormat(QImage::Format_ARGB32);
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        picture.pixels.insert(picture.pixels.end(), row, row + image.width());
    }
    return picture;
}

bool Save(const Screenshots::SPicture& picture, const fs::path& path) {
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        // Pixels are packed row after row without padding: at width 800, row 2 starts at index
        // 1600. The picture must hold width times height values.
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width, picture.width, row);
    }
    return image.save(QString::fromStdString(path.string()));
}

class ReferenceScreenshots : public ::testing::TestWithParam<const char*> {
protected:
    // One start of the program for all the pictures.
    static void SetUpTestSuite() {
        // The early returns below leave this false, so the test fails and shows s_tourOutput as
        // the reason.
        s_tourRan = false;
        s_tourOutput.clear();
        if (!std::getenv("DISPLAY")) {
            return;
        }
        // Old pictures go first, so one that the tour did not take is reported missing instead of
        // being compared from an earlier run.
        fs::remove_all(kPictures);
        fs::create_directories(kPictures);
        Platform::CTempFolder folder(ZTE_BINARY_DIR, "reference-screenshots");
        const std::string device = folder / "ZT315";
        if (!DeviceGen::GenerateDevice(device, std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat")) {
            s_tourOutput = "the device could not be generated";
            return;
        }
        fs::create_directories(folder / "home");
        ::mkdir((folder / "run").c_str(), 0700);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These variables take precedence over the folders under HOME and would lead the program
        // to the user's own settings.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            environment.remove(name);
        }
        environment.insert("HOME", QString::fromStdString(folder / "home"));
        // The XDG base directory specification requires mode 0700 here, hence the plain mkdir
        // above, which takes a mode.
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "run"));
        environment.insert("ZTE_DEVICE_FOLDER", QString::fromStdString(device));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess tour;
        tour.setProcessEnvironment(environment);
        tour.setProcessChannelMode(QProcess::MergedChannels);
        tour.start(ZTE_TOUR_PATH, {QString::fromStdString(kPictures.string()), "--reference"});
        // False on a timeout, but also when the program could not be started.
        const bool ended = tour.waitForFinished(std::chrono::milliseconds(4 * Platform::kTestCeiling).count());
        s_tourOutput = tour.readAll().toStdString();
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        s_tourRan = ended && tour.exitStatus() == QProcess::NormalExit && tour.exitCode() == 0;
        // The second wait lets the killed process end before its QProcess and the temporary folder
        // are destroyed.
        if (!ended) {
            tour.kill();
            tour.waitForFinished(std::chrono::milliseconds(Platform::kTestCeiling).count());
        }
    }

    // Static because GoogleTest makes a new fixture object for each test, while all of them share
    // one tour.
    static bool s_tourRan;
    static std::string s_tourOutput;
};

bool ReferenceScreenshots::s_tourRan = false;
std::string ReferenceScreenshots::s_tourOutput;

TEST_P(ReferenceScreenshots, TheWindowLooksAsItsReference) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no X server (run it under xvfb-run)";
    }
    ASSERT_TRUE(s_tourRan) << "the tour did not end cleanly:\n" << s_tourOutput;
    const std::string name = GetParam();
    const fs::path picturePath = kPictures / (name + ".png");
    const fs::path referencePath = kReferences / (name + ".png");
    const Screenshots::SPicture picture = Load(picturePath);
    ASSERT_GT(picture.width, 0) << "no picture " << picturePath;
    // This comes after the picture was loaded, so an unreadable one cannot replace a reference.
    // Values other than "1" compare as usual.
    if (const char* update = std::getenv("ZTE_UPDATE_REFERENCE"); update && std::string(update) == "1") {
        fs::create_directories(kReferences);
        fs::copy_file(picturePath, referencePath, fs::copy_options::overwrite_existing);
        return;
    }
    const Screenshots::SPicture reference = Load(referencePath);
    ASSERT_GT(reference.width, 0) << "no reference " << referencePath << " (ZTE_UPDATE_REFERENCE=1 takes one)";
    const Screenshots::SPictureComparison comparison = Screenshots::ComparePictures(reference, picture);
    if (!comparison.matches) {
        // This lies in the folder emptied before each tour, so a difference picture always belongs
        // to the latest one.
        const fs::path differencePath = kPictures / (name + "-difference.png");
        Save(Screenshots::DifferencePicture(reference, picture, comparison), differencePath);
        ADD_FAILURE() << picturePath << " does not match " << referencePath << ": " << comparison.Describe()
                      << "; see " << differencePath;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ReferenceScreenshots, ::testing::Values("main", "read-song", "write-pattern"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "read-song" becomes "readsong". The picture's file name
                             // still uses the parameter with its hyphen.
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
