#include "foundation/ul/Picture.h"
#include "foundation/ul/tests/PictureFixture.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/FileReadWatch.h"
#include "tools/testsupport/AllocationCounter.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace {

using UL::CPicture;
using UL::EReadAheadStep;
using ZteUlTest::Bgra;
using ZteUlTest::PictureTest;

enum class ELoad { kLoaded, kFailed, kThrew };

std::ostream& operator<<(std::ostream& out, ELoad load) {
    const char* names[] = {"loaded", "failed", "threw std::bad_alloc"};
    return out << names[static_cast<int>(load)];
}

// A Load on a thread of its own, with operator new failing there from a size on
// (0: nothing fails): a Load that never returns fails its test at the ceiling
// instead of hanging the program. The thread shares the picture, so one left
// waiting touches nothing freed.
class CLoadAside {
public:
    CLoadAside(std::shared_ptr<CPicture> picture, std::string path, std::size_t failingFrom = 0) {
        auto outcome = std::make_shared<std::promise<ELoad>>();
        m_outcome = outcome->get_future();
        m_thread = std::thread([picture = std::move(picture), path = std::move(path), failingFrom, outcome] {
            ELoad result = ELoad::kThrew;
            {
                std::optional<ZteTest::CFailingAllocationsFromSize> failing;
                if (failingFrom != 0) {
                    failing.emplace(failingFrom);
                }
                try {
                    result = picture->Load(path) ? ELoad::kLoaded : ELoad::kFailed;
                } catch (const std::bad_alloc&) {
                }
            }
            outcome->set_value(result);
        });
    }
    ~CLoadAside() {
        if (Returned()) {
            m_thread.join();
        } else {
            m_thread.detach();
        }
    }
    CLoadAside(const CLoadAside&) = delete;
    CLoadAside& operator=(const CLoadAside&) = delete;

    bool Returned() const { return m_outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Empty when the Load has not returned by the ceiling.
    std::optional<ELoad> Wait() const {
        if (m_outcome.wait_for(Platform::kQuickCeiling) != std::future_status::ready) {
            return std::nullopt;
        }
        return m_outcome.get();
    }

private:
    std::shared_future<ELoad> m_outcome;
    std::thread m_thread;
};

// Runs a picture's read-ahead work on a thread of its own and holds it once it
// has read the file, before it hands the read over, until Finish; tells when a
// Load has met it there and is about to wait.
class CParkedReadAhead {
public:
    explicit CParkedReadAhead(std::function<void()> work) {
        UL::SetReadAheadStepHook([this](EReadAheadStep step) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (step == EReadAheadStep::kWorkHasRead) {
                m_parked = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, Platform::kQuickCeiling, [this] { return m_released; });
            } else {
                m_loadWaits = true;
                m_changed.notify_all();
            }
        });
        m_worker = std::thread(std::move(work));
    }
    ~CParkedReadAhead() {
        Finish();
        UL::SetReadAheadStepHook({});
    }
    CParkedReadAhead(const CParkedReadAhead&) = delete;
    CParkedReadAhead& operator=(const CParkedReadAhead&) = delete;

    bool WaitParked() { return WaitFor(m_parked); }
    bool WaitForLoadWaiting() { return WaitFor(m_loadWaits); }
    // Lets the work read, and waits for it to end.
    void Finish() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        if (m_worker.joinable()) {
            m_worker.join();
        }
    }

private:
    bool WaitFor(const bool& flag) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, Platform::kQuickCeiling, [&flag] { return flag; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_parked = false;
    bool m_loadWaits = false;
    bool m_released = false;
    std::thread m_worker;
};

// A read ahead gives the next Load of the same file what a plain Load would: it
// is taken only while the file is as it was when read. The file is read once: a
// Load that comes before the work has begun reads for itself (the work then does
// nothing), one that comes while the work runs waits for it.
TEST_F(PictureTest, AReadAheadServesTheNextLoadOfTheSameUnchangedFile) {
    const std::uint32_t first = Bgra(10, 20, 30, 255);
    const std::uint32_t second = Bgra(40, 50, 60, 255);
    const std::string path = WritePng("ahead.png", 1, 1, {first}, false);
    const std::string other = WritePng("other.png", 1, 1, {second}, false);
    const std::string late = dir.filePath("late.png").toStdString();
    enum class EWork { kBefore, kBeside, kNever };
    struct Case {
        const char* what;
        EWork work;
        const std::string& readAhead;
        std::function<void()> meanwhile;
        const std::string& loaded;
        bool loads;
        std::uint32_t pixel;
        int reads;  // of the loaded file, by the Load itself
    };
    const Case cases[] = {
        {"unchanged", EWork::kBefore, path, [] {}, path, true, first, 0},
        {"rewritten", EWork::kBefore, path, [&] { WritePng("ahead.png", 2, 1, {second, second}, false); }, path,
         true, second, 1},
        {"removed", EWork::kBefore, path, [&] { QFile::remove(QString::fromStdString(path)); }, path, false, second,
         0},
        {"another file loaded", EWork::kBefore, path, [] {}, other, true, second, 1},
        {"made after", EWork::kBefore, late, [&] { WritePng("late.png", 1, 1, {second}, false); }, late, true, second,
         1},
        {"work not begun", EWork::kNever, path, [&] { WritePng("ahead.png", 2, 1, {second, second}, false); }, path,
         true, second, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePng("ahead.png", 1, 1, {first}, false);
        QFile::remove(QString::fromStdString(late));
        CPicture picture;
        ASSERT_TRUE(picture.Load(other));
        const std::function<void()> work = picture.ReadAhead(c.readAhead);
        ASSERT_TRUE(work);
        if (c.work == EWork::kBefore) {
            work();
        }
        c.meanwhile();
        std::optional<Platform::CFileReadWatch> watch;
        if (c.loads) {
            watch.emplace(c.loaded);
        }
        ASSERT_EQ(picture.Load(c.loaded), c.loads);
        EXPECT_EQ(PixelAt(picture.GetImage(), 0, 0), c.pixel);
        if (watch) {
            EXPECT_EQ(watch->Reads(), c.reads);
            work();  // too late: nothing is read, nothing changes
            EXPECT_EQ(watch->Reads(), c.reads);
            // Served once: the next Load reads the file as it is by then.
            ASSERT_TRUE(picture.Load(c.loaded));
            EXPECT_EQ(watch->Reads(), c.reads + 1);
        }
        WritePng("other.png", 1, 1, {second}, false);
    }

    // Work and Load at once: whichever comes first reads, once.
    WritePng("ahead.png", 1, 1, {first}, false);
    for (int round = 0; round < 20; ++round) {
        CPicture picture;
        Platform::CFileReadWatch watch(path);
        std::thread worker(picture.ReadAhead(path));
        ASSERT_TRUE(picture.Load(path));
        worker.join();
        EXPECT_EQ(PixelAt(picture.GetImage(), 0, 0), first);
        EXPECT_EQ(watch.Reads(), 1);
    }
}

// The work is held after its read, still reading as far as a Load can tell: a
// Load that comes then waits, and takes that read instead of reading again.
TEST_F(PictureTest, ALoadThatMeetsTheReadUnderWayWaitsForItAndTakesIt) {
    const std::uint32_t pixel = Bgra(10, 20, 30, 255);
    const std::string path = WritePng("ahead.png", 1, 1, {pixel}, false);
    auto picture = std::make_shared<CPicture>();
    Platform::CFileReadWatch watch(path);
    CParkedReadAhead work(picture->ReadAhead(path));
    ASSERT_TRUE(work.WaitParked());
    ASSERT_EQ(watch.Reads(), 1);
    CLoadAside load(picture, path);
    ASSERT_TRUE(work.WaitForLoadWaiting()) << "the Load did not meet the read under way";
    EXPECT_FALSE(load.Returned());
    work.Finish();
    ASSERT_EQ(load.Wait(), ELoad::kLoaded);
    EXPECT_EQ(PixelAt(picture->GetImage(), 0, 0), pixel);
    EXPECT_EQ(watch.Reads(), 1);
}

// A read ahead whose read throws (out of memory) leaves nothing to wait for: the
// next Load reads for itself, with memory back or, still short of it, failing as
// a Load without a read ahead does.
TEST_F(PictureTest, AReadAheadWhoseReadThrowsLeavesTheLoadToReadForItself) {
    const std::uint32_t earlier = Bgra(40, 50, 60, 255);
    const std::uint32_t pixel = Bgra(10, 20, 30, 255);
    const std::string earlierPath = WritePng("earlier.png", 1, 1, {earlier}, false);
    const std::string path = WritePng("ahead.png", 1, 1, {pixel}, false);
    constexpr std::size_t kEverything = 1;
    {
        auto plain = std::make_shared<CPicture>();
        ASSERT_EQ(CLoadAside(plain, path, kEverything).Wait(), ELoad::kThrew) << "a read that cannot allocate throws";
    }
    struct Case {
        const char* what;
        std::size_t loadFailingFrom;
        ELoad load;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {"memory back", 0, ELoad::kLoaded, pixel},
        {"memory still short", kEverything, ELoad::kThrew, earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = std::make_shared<CPicture>();
        ASSERT_TRUE(picture->Load(earlierPath));
        const std::function<void()> work = picture->ReadAhead(path);
        bool workThrew = false;
        {
            ZteTest::CFailingAllocationsFromSize failing(kEverything);
            try {
                work();
            } catch (...) {
                workThrew = true;
            }
        }
        EXPECT_FALSE(workThrew);
        Platform::CFileReadWatch watch(path);
        ASSERT_EQ(CLoadAside(picture, path, c.loadFailingFrom).Wait(), c.load) << "nullopt: the Load never returned";
        EXPECT_EQ(PixelAt(picture->GetImage(), 0, 0), c.pixel);
        if (c.load == ELoad::kLoaded) {
            EXPECT_EQ(watch.Reads(), 1);
        }
    }
}

}  // namespace
