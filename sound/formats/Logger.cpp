#include "sound/formats/Logger.h"

namespace SL {

CGeneralStringBuffer::CGeneralStringBuffer(IPrinter* printer)
    : std::basic_stringbuf<char>(std::ios_base::out)
    , printer(printer)
{
}

CGeneralStringBuffer::~CGeneralStringBuffer()
{
    // Text written without a final flush still reaches the printer.
    sync();
}

int CGeneralStringBuffer::sync()
{
    if (pbase() == nullptr || pptr() == pbase())
        return 0;
    const std::string text(pbase(), pptr());
    if (printer != nullptr)
        printer->Print(text);
    // Only printed text is taken off: when the printer fails, the text stays
    // pending and goes with the next flush.
    setp(pbase(), epptr());
    return 0;
}

CLogger::CLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter> printerIn)
    : std::basic_ostream<char>(nullptr)
    , printer(std::move(printerIn))
    , buffer(new CGeneralStringBuffer(printer.get()))
{
    rdbuf(buffer.get());
}

std::ostream& CLogger::GetCurrent()
{
    CLoggerStack& stack = CLoggerStack::GetInstance();
    if (stack.IsEmpty())
        PushLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter>(new CNullPrinter));
    return stack.GetCurrent();
}

CLoggerStack::~CLoggerStack()
{
    // A deque would let its front go first.
    while (!loggers.empty())
        loggers.pop_back();
}

CLoggerStack& CLoggerStack::GetInstance()
{
    static CLoggerStack stack;
    return stack;
}

void CLoggerStack::Push(boost::shared_ptr<CLogger> logger)
{
    loggers.push_back(std::move(logger));
}

void PushLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter> printer)
{
    CLoggerStack::GetInstance().Push(boost::shared_ptr<CLogger>(new CLogger(std::move(printer))));
}

} // namespace SL
