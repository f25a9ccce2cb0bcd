#pragma once

#include <boost/shared_ptr.hpp>

#include <deque>
#include <ostream>
#include <sstream>
#include <string>

namespace SL {

// A string buffer that hands everything written since the last flush, as one
// piece of text, to a printer.
class CGeneralStringBuffer : public std::basic_stringbuf<char>
{
public:
    class IPrinter
    {
    public:
        virtual ~IPrinter() = default;
        virtual void Print(const std::string& text) = 0;
    };

    // The buffer does not own the printer; the logger keeps it alive longer.
    explicit CGeneralStringBuffer(IPrinter* printer);
    ~CGeneralStringBuffer() override;

    CGeneralStringBuffer(const CGeneralStringBuffer&) = delete;
    CGeneralStringBuffer& operator=(const CGeneralStringBuffer&) = delete;

protected:
    int sync() override;

private:
    IPrinter* printer;
};

// The sound library's diagnostic stream. Problems the library works around
// are written here as lines of text; by default they are discarded.
class CLogger : public std::basic_ostream<char>
{
public:
    class CNullPrinter : public CGeneralStringBuffer::IPrinter
    {
    public:
        void Print(const std::string&) override {}
    };

    explicit CLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter> printer);

    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // The logger on top of the stack; the first call on an empty stack pushes
    // one over a null printer. Not safe to race on that first call.
    static std::ostream& GetCurrent();

private:
    // Declared in this order so that the buffer (which flushes into the
    // printer when destroyed) goes first.
    boost::shared_ptr<CGeneralStringBuffer::IPrinter> printer;
    boost::shared_ptr<CGeneralStringBuffer> buffer;
};

// A stack of loggers whose back is the current one. It ends from the back:
// the logger pushed last flushes its pending text first, while those below
// it, which its printer may write to, are still there.
class CLoggerStack
{
public:
    CLoggerStack() = default;
    ~CLoggerStack();

    CLoggerStack(const CLoggerStack&) = delete;
    CLoggerStack& operator=(const CLoggerStack&) = delete;

    // The process-wide stack, which lasts until exit.
    static CLoggerStack& GetInstance();

    void Push(boost::shared_ptr<CLogger> logger);
    bool IsEmpty() const { return loggers.empty(); }
    // Only when not empty.
    CLogger& GetCurrent() const { return *loggers.back(); }

private:
    std::deque<boost::shared_ptr<CLogger>> loggers;
};

// Makes a new logger over the printer the current one. Loggers stay on the
// stack until exit.
void PushLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter> printer);

} // namespace SL
