#include "sound/formats/Logger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class CRecordingPrinter : public SL::CGeneralStringBuffer::IPrinter
{
public:
    explicit CRecordingPrinter(std::vector<std::string>& out) : out(out) {}
    void Print(const std::string& text) override { out.push_back(text); }

private:
    std::vector<std::string>& out;
};

boost::shared_ptr<SL::CGeneralStringBuffer::IPrinter> Recorder(std::vector<std::string>& out)
{
    return boost::shared_ptr<SL::CGeneralStringBuffer::IPrinter>(new CRecordingPrinter(out));
}

TEST(Logger, EachFlushPrintsOnlyTheNewText)
{
    std::vector<std::string> printed;
    SL::CLogger logger(Recorder(printed));
    logger << "abc\n" << std::flush;
    logger << std::flush;
    ASSERT_EQ(printed, std::vector<std::string>{"abc\n"});

    logger << "de" << 12 << std::endl;
    EXPECT_EQ(printed, (std::vector<std::string>{"abc\n", "de12\n"}));
}

TEST(Logger, PendingTextIsPrintedOnceWhenTheLoggerGoes)
{
    std::vector<std::string> printed;
    {
        SL::CLogger logger(Recorder(printed));
        logger << "first" << std::flush << "pending";
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"first", "pending"}));
}

// Fails its first call, then records like CRecordingPrinter.
class CFailingOncePrinter : public CRecordingPrinter
{
public:
    using CRecordingPrinter::CRecordingPrinter;
    void Print(const std::string& text) override
    {
        if (!failed) {
            failed = true;
            throw std::runtime_error("printer not ready");
        }
        CRecordingPrinter::Print(text);
    }

private:
    bool failed = false;
};

TEST(Logger, TextAPrinterFailedOnGoesWithTheNextFlush)
{
    std::vector<std::string> printed;
    SL::CLogger logger(boost::shared_ptr<SL::CGeneralStringBuffer::IPrinter>(new CFailingOncePrinter(printed)));
    logger << "abc\n" << std::flush;
    EXPECT_TRUE(logger.bad());
    EXPECT_TRUE(printed.empty());
    logger.clear();
    logger << "de" << std::flush;
    EXPECT_EQ(printed, std::vector<std::string>{"abc\nde"});
}

TEST(Logger, LongTextGrowsTheBufferAndArrivesWhole)
{
    std::vector<std::string> printed;
    SL::CLogger logger(Recorder(printed));
    const std::string line(10000, 'x');
    logger << line << std::flush << "y" << std::flush;
    EXPECT_EQ(printed, (std::vector<std::string>{line, "y"}));
}

// The pending text of each logger goes when the stack ends, the last pushed
// first: a printer that passes its text on to a logger below its own still
// finds that logger there.
TEST(Logger, AStackEndsWithTheLoggerPushedLast)
{
    std::vector<std::string> printed;
    {
        SL::CLoggerStack stack;
        stack.Push(boost::shared_ptr<SL::CLogger>(new SL::CLogger(Recorder(printed))));
        SL::CLogger& below = stack.GetCurrent();
        below << "below";

        // Hands what it gets on to the logger below, as pending text.
        class CPassingOnPrinter : public SL::CGeneralStringBuffer::IPrinter
        {
        public:
            explicit CPassingOnPrinter(SL::CLogger& next) : next(next) {}
            void Print(const std::string& text) override { next << text; }

        private:
            SL::CLogger& next;
        };
        stack.Push(boost::shared_ptr<SL::CLogger>(
            new SL::CLogger(boost::shared_ptr<SL::CGeneralStringBuffer::IPrinter>(new CPassingOnPrinter(below)))));
        stack.GetCurrent() << " and top";
        EXPECT_NE(&stack.GetCurrent(), &below);
        EXPECT_TRUE(printed.empty());
    }
    EXPECT_EQ(printed, std::vector<std::string>{"below and top"});
}

// The logger stack lives for the whole process, so the steps run in one test
// in a fixed order.
TEST(Logger, CurrentLoggerIsTheLastPushedAndDefaultsToADiscardingOne)
{
    std::ostream& first = SL::CLogger::GetCurrent();
    EXPECT_EQ(&first, &SL::CLogger::GetCurrent());
    first << "discarded" << std::endl;
    EXPECT_TRUE(first.good());

    // A pushed logger stays until exit, and the sound library's later lines (other tests' too) go
    // to it: what it prints to lives as long.
    static std::vector<std::string> printed;
    printed.clear();
    SL::PushLogger(Recorder(printed));
    std::ostream& second = SL::CLogger::GetCurrent();
    EXPECT_NE(&first, &second);
    second << "Cannot open the file.: /tmp/x.wav" << std::endl;
    EXPECT_EQ(printed, std::vector<std::string>{"Cannot open the file.: /tmp/x.wav\n"});
}

} // namespace
