#include "sound/formats/Logger.h"

#include <deque>

namespace SL {

namespace {

std::deque<boost::shared_ptr<CLogger>>& LoggerStack()
{
    static std::deque<boost::shared_ptr<CLogger>> stack;
    return stack;
}

} // namespace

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
    auto& stack = LoggerStack();
    if (stack.empty())
        PushLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter>(new CNullPrinter));
    return *stack.back();
}

void PushLogger(boost::shared_ptr<CGeneralStringBuffer::IPrinter> printer)
{
    LoggerStack().push_back(boost::shared_ptr<CLogger>(new CLogger(std::move(printer))));
}

} // namespace SL
