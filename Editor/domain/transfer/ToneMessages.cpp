/*
 * Turns the figures of a tone import result into the sentences shown to the user, in Japanese or
 * English. One switch words the reason for each outcome, and the three public functions wrap that
 * sentence: one sets it into stored message 20, the other two add a question about loading part of
 * the sound. Lengths arrive as frame counts at 44,100 per second and become text by integer
 * arithmetic alone, so no locale can change the decimal point. The language is asked for again on
 * each call.
 */
#include "Editor/domain/transfer/ToneMessages.h"

#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool InJapanese()
{
    return PimGetLocalizedStrings().GetLanguage() == GT::CLanguageStringTable::kJapanese;
}

// Seconds with two decimals, the same in every locale.
std::string Seconds(std::int64_t frames)
{
    // Adding half a second's worth of frames before dividing rounds to the nearest hundredth. For
    // 46,305 frames, (4,630,500 + 22,050) / 44,100 gives 105, shown as "1.05"; a negative count is
    // shown as "0.00".
    const std::int64_t hundredths = (std::max<std::int64_t>(frames, 0) * 100 + ToneImport::SampleRate / 2) /
                                    ToneImport::SampleRate;
    const std::int64_t fraction = hundredths % 100;
    // A fraction below 10 needs its leading zero, or 1.05 seconds would read as "1.5".
    return std::to_string(hundredths / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

std::string Milliseconds(std::int64_t frames)
{
    // Rounds down, unlike Seconds: 4,409 frames are 99.98 ms and must read "99", because "100 ms"
    // would contradict the sentence that asks for 100 ms or more.
    return std::to_string((std::max<std::int64_t>(frames, 0) * 1000) / ToneImport::SampleRate);
}

// An empty string means there is nothing to explain, which ToneRefusalMessage relies on. Each case
// reads only the figures that belong to its reason, so the result must have those filled in.
std::string Reason(const CToneImportResult& result, bool japanese)
{
    switch (result.reason) {
    case CToneImportResult::kImported:
        return {};
    case CToneImportResult::kNoNote:
        return japanese ? "このパッドにはトーンを割り当てられません。" : "This pad cannot take a tone.";
    case CToneImportResult::kUnreadable:
        return japanese ? "このファイルは読み込める種類のサウンドファイルではないか、壊れています。"
                        : "The file is not a sound file of a type that can be read, or it is damaged.";
    case CToneImportResult::kNotAFile:
        return japanese ? "これはファイルではありません（フォルダー、デバイス、パイプはトーンにできません）。"
                        : "It is not a file: a folder, a device or a pipe cannot be a tone.";
    case CToneImportResult::kDamaged:
        // Without a stated length there is no "of its" figure to give, so the short sentence is
        // used.
        if (result.promised <= 0)
            return japanese ? "ファイルが壊れています。" : "The file is damaged.";
        return japanese ? "ファイルが壊れています。記録された " + Seconds(result.promised) + " 秒のうち " +
                              Seconds(result.frames) + " 秒しか読めません。"
                        : "The file is damaged: only " + Seconds(result.frames) + " of its " +
                              Seconds(result.promised) + " seconds can be read.";
    case CToneImportResult::kCutShort:
        return japanese ? "ファイルが途中で切れています。ヘッダーの長さは " + Seconds(result.promised) +
                              " 秒ですが、ファイルには " + Seconds(result.frames) + " 秒しかありません。"
                        : "The file is cut short: its header promises " + Seconds(result.promised) +
                              " seconds, and it holds " + Seconds(result.frames) + " seconds.";
    case CToneImportResult::kUnsupportedRate:
        return japanese ? "サンプリング周波数 " + std::to_string(result.rate) +
                              " Hz は 8 kHz から 384 kHz の範囲にありません。"
                        : "Its sampling rate, " + std::to_string(result.rate) +
                              " Hz, is outside 8 kHz to 384 kHz.";
    case CToneImportResult::kTooShort:
        return japanese ? "サウンドの長さは " + Milliseconds(result.frames) + " ms です。100 ms 以上必要です。"
                        : "The sound is " + Milliseconds(result.frames) + " ms long; a tone lasts 100 ms or more.";
    case CToneImportResult::kTooLong:
        return japanese ? "サウンドの長さは " + Seconds(result.frames) + " 秒ですが、このドラムキットの残りは " +
                              Seconds(result.room) + " 秒です。"
                        : "The sound is " + Seconds(result.frames) + " seconds long; this drum kit has room for " +
                              Seconds(result.room) + " seconds more.";
    case CToneImportResult::kNoSlot:
        return japanese ? "ソングのトーン 200 個がすべて使われています。"
                        : "All 200 tones of the song are in use.";
    case CToneImportResult::kNoRoomOnDevice:
        return japanese ? "メディアの空き容量が足りません。" : "There is not enough free space on the media.";
    case CToneImportResult::kNotWritten:
        return japanese ? "トーンファイルを書き込めませんでした。メディアが書き込み禁止になっていないこと、空き容量が"
                          "十分にあることを確かめてください。"
                        : "The tone file could not be written. Make sure that the media is not write protected, "
                          "and that there is sufficient free space.";
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new reason has no text.
    return {};
}

} // namespace

std::string ToneRefusalMessage(const CToneImportResult& result)
{
    const std::string& text = PimGetLocalizedStrings().GetString(20);
    const std::string reason = Reason(result, InJapanese());
    // The reason goes between the first line and the rest: "A\nB" with reason "R" becomes
    // "A\nR\nB". The last part starts at the newline itself, so the reason's line is ended without
    // adding one.
    const std::size_t firstLine = text.find('\n');
    // A message of a single line gets the reason appended below it, and an empty reason leaves the
    // message as it is.
    if (reason.empty() || firstLine == std::string::npos)
        return text + (reason.empty() ? "" : "\n" + reason);
    return text.substr(0, firstLine + 1) + reason + text.substr(firstLine);
}

std::string ToneCutShortQuestion(const CToneImportResult& result)
{
    if (InJapanese())
        return Reason(result, true) + "\nファイルにある " + Seconds(result.frames) + " 秒を読み込みますか？";
    return Reason(result, false) + "\nLoad the " + Seconds(result.frames) + " seconds it holds?";
}

std::string ToneTooLongQuestion(const CToneImportResult& result)
{
    // The room is rounded down to whole blocks, so the seconds offered match what TakePartThatFits
    // keeps: 1,000 frames become 62 * 16 = 992. The casts keep the arithmetic signed, since
    // FrameGranularity is unsigned.
    const CToneImportResult cut{CToneImportResult::kTooLong, result.frames,
                                result.room / static_cast<std::int64_t>(ToneImport::FrameGranularity) *
                                    static_cast<std::int64_t>(ToneImport::FrameGranularity)};
    if (InJapanese())
        return Reason(cut, true) + "\n最初の " + Seconds(cut.room) +
               " 秒を、終わりを短くフェードアウトして読み込みますか？";
    return Reason(cut, false) + "\nLoad its first " + Seconds(cut.room) + " seconds, with a short fade at the end?";
}
