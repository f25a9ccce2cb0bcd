// Feeds one text through the number readers, list splitters and the tokenizer, and checks the round trips
// that must hold for any text.
#include "foundation/gt/Text.h"
#include "foundation/gt/Tokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The readers given sz stop at the first zero byte, while those given text see all of it.
    const char* sz = text.c_str();

    std::int32_t value = 0;
    GT::ScanLongSz(sz, value);
    GT::ParseSignedLong(sz, &value);
    Platform::Rect rect;
    GT::ParseRect(sz, &rect);
    double real = 0.0;
    if (GT::ParseDouble(sz, &real)) {
        // Precision runs from -2 to 9 and the last argument from 0 to 7: a size of 25 gives -1 and
        // 1. The cast comes before the subtraction, so it cannot wrap.
        for (int mode = 0; mode < 3; ++mode)
            GT::FormatDouble(real, mode, static_cast<int>(size % 12) - 2, static_cast<unsigned>(size % 8));
    }

    std::vector<std::uint8_t> bytes;
    GT::ParseHexBytes(sz, bytes);
    std::vector<std::int32_t> values;
    GT::ParseLongList(text, values);
    std::vector<std::string> items;
    GT::SplitCommaList(sz, items);
    GT::SplitEscapedCommaList(sz, items);

    // Both round trips compare the whole text, embedded zero bytes included.
    if (GT::XmlUnescapeCopy(GT::XmlEscapeCopy(text)) != text)
        std::abort();
    if (GT::Unquote(GT::Quote(text, true), true) != text)
        std::abort();

    // The first character of the text is its own separator, with a comma standing in when there is
    // none.
    GT::CTokenizer byCharacter(sz, size > 0 ? text[0] : ',', size % 2 == 0);
    GT::CTokenizer byStrings(sz, std::vector<std::string>{"\\", ",", "::", ""}, size % 3 == 0);
    // Each token of one tokenizer is fed to the other, so a single object is reused over many
    // texts.
    for (int i = 0; i < byStrings.GetCount(); ++i)
        byCharacter.Tokenize(byStrings.GetToken(i));
    return 0;
}
