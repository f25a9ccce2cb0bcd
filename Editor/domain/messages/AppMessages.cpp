/*
 * Keeps the program's messages in English and Japanese and brings texts to the user.
 * LoadAppMessages copies the table into a string table; ShowAppMessage and AskAppMessage look
 * texts up by id in the localized strings, which must have been filled first. Other texts are
 * chosen or formatted at each call from the language then set. Showing and asking both begin by
 * stopping previews through the function that SetAppMessagePreviewStop registers.
 */
#include "Editor/domain/messages/AppMessages.h"

#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "framework/script/PimTextOut.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Ids need not be in order: id 9 comes last and holds the path of a manual, not a message. The
// array size must grow with each entry added, or the table does not compile.
constexpr std::array<CAppMessageEntry, 31> kMessages{{
    {10, "OK to execute?", "実行してもよろしいですか？"},
    {11, "Data not saved will be lost. OK to execute?",
     "保存していないデータは失われます。実行してもよろしいですか？"},
    {12, "Data not saved will be lost. OK to quit anyway?",
     "保存していないデータは失われます。終了してもよろしいですか？"},
    {13, "Data not saved will be lost. OK to load the song?",
     "保存していないデータは失われます。ソングを読み込んでもよろしいですか？"},
    {14, "The song is write protected. OK to overwrite?",
     "このソングは書き込み禁止です。上書きしてもよろしいですか？"},
    {15, "Overwriting will destroy the original data. OK to continue?",
     "上書きすると元のデータは失われます。続けてもよろしいですか？"},
    {16, "OK to discard the data being edited?", "編集中のデータを破棄してもよろしいですか？"},
    {17, "You won't be able to save your edits unless a song has been loaded first.",
     "先にソングを読み込まないと、編集内容を保存できません。"},
    {18, "The operation could not be completed.", "操作を完了できませんでした。"},
    {19,
     "The SMF could not be imported.\nSMF data in the following formats can be imported.\n- Format: 0 or 1\n"
     "- Number of measures: 999 or fewer\n- Drum sounds: 4,999 or fewer\n",
     "SMF を読み込めませんでした。\n次の形式の SMF データを読み込めます。\n- フォーマット: 0 または 1\n"
     "- 小節数: 999 以下\n- ドラム音: 4,999 以下\n"},
    {20,
     "The tone load operation failed.\nSound files in the following formats can be imported.\n- File format: WAV, "
     "AIFF, FLAC, Ogg Vorbis, Opus or MP3\n- Channels: any number (mixed to one)\n- Sampling rate: 8 kHz to "
     "384 kHz (converted to 44.1 kHz)\n- Length: 100 ms or more (total of approximately 13 seconds or less per "
     "drum kit)\n",
     "トーンを読み込めませんでした。\n次の形式のサウンドファイルを読み込めます。\n- ファイル形式: WAV、AIFF、"
     "FLAC、Ogg Vorbis、Opus または MP3\n- チャンネル: いくつでも (1 つにまとめます)\n- サンプリング周波数: "
     "8 kHz から 384 kHz (44.1 kHz に変換します)\n- 長さ: 100 ms 以上 (ドラムキットごとに合計約 13 秒以下)\n"},
    {21,
     "Tone Copy failed.\nThe maximum that can be copied using Tone Copy is a total of approx. 13 seconds per "
     "drum kit.",
     "トーンコピーできませんでした。\nトーンコピーできるのは、ドラムキットごとに合計約 13 秒までです。"},
    {22, "The file could not be loaded.", "ファイルを読み込めませんでした。"},
    {23,
     "The file could not be saved. \nMake sure that the media is not write protected, and that there is "
     "sufficient free space.",
     "ファイルを保存できませんでした。\nメディアが書き込み禁止になっていないこと、空き容量が十分にあることを"
     "確かめてください。"},
    {24,
     "Only numerical values and values starting with 'P' (Preset Pattern) or 'S' (Song Pattern) can be input.",
     "入力できるのは、数値か、'P' (プリセットパターン) または 'S' (ソングパターン) で始まる値だけです。"},
    {25, "An out-of-range value was entered.", "範囲外の値が入力されました。"},
    {26, "No song has been loaded.", "ソングが読み込まれていません。"},
    {27, "The song list could not be loaded.", "ソングリストを読み込めませんでした。"},
    {28, "Not connected to the ZT-315MX.", "ZT-315MX に接続されていません。"},
    {29, "Could not connect to the ZT-315MX.", "ZT-315MX に接続できませんでした。"},
    {30, "Multiple connections are available. Use the [CONNECT] button to select one.",
     "複数の接続先があります。[CONNECT] ボタンで 1 つを選んでください。"},
    {31, "Specify a name.", "名前を指定してください。"},
    {32, "For the final pattern, the highest-numbered starting measure that can be set is 999.",
     "最後のパターンに設定できる開始小節は 999 までです。"},
    {33, "Up to 50 patterns can be handled.", "扱えるパターンは 50 個までです。"},
    {34, "Too many drum sounds.\nDelete any unneeded song patterns.",
     "ドラム音が多すぎます。\n不要なソングパターンを削除してください。"},
    {35, "Too many drum sounds.", "ドラム音が多すぎます。"},
    {36, "The audio device cannot be used.", "オーディオデバイスを使用できません。"},
    {37, "Delete", "削除"},
    {38, "Insert", "挿入"},
    {39, "Add", "追加"},
    {9, "Manual/ZT-315MXRhythmEditorManualE.pdf", "Manual/ZT-315MXRhythmEditorManualJ.pdf"},
}};

std::function<void()>& PreviewStop()
{
    static std::function<void()> stop;
    return stop;
}

void StopPreviews()
{
    // Calling an empty std::function would throw, so the call is skipped until a function has been
    // registered.
    if (const std::function<void()>& stop = PreviewStop())
        stop();
}

}  // namespace

int GetAppMessageCount()
{
    return static_cast<int>(kMessages.size());
}

const CAppMessageEntry* GetAppMessageEntry(int index)
{
    // The index is a place in the table, not a message id: 0 gives id 10, 30 gives id 9, and 31
    // gives null.
    if (index < 0 || index >= GetAppMessageCount())
        return nullptr;
    return &kMessages[static_cast<std::size_t>(index)];
}

void LoadAppMessages(GT::CLanguageStringTable& table)
{
    for (const CAppMessageEntry& entry : kMessages) {
        table.SetString(GT::CLanguageStringTable::kEnglish, entry.id, entry.english);
        table.SetString(GT::CLanguageStringTable::kJapanese, entry.id, entry.japanese);
    }
}

std::string AppText(const char* english, const char* japanese)
{
    // Every language other than Japanese gets the English text.
    return PimGetLocalizedStrings().GetLanguage() == GT::CLanguageStringTable::kJapanese ? japanese : english;
}

std::string AppErrorText(int error)
{
    // strerror may reuse its buffer on a later call; the returned string holds a copy of its text.
    if (PimGetLocalizedStrings().GetLanguage() != GT::CLanguageStringTable::kJapanese)
        return std::strerror(error);
    switch (error) {
    case ENOSPC: return "デバイスに空き容量がありません";
    case EDQUOT: return "ディスクの使用量の上限を超えました";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EROFS: return "読み取り専用のファイルシステムです";
    case ENOENT: return "そのようなファイルやフォルダはありません";
    case ENOTDIR: return "フォルダではありません";
    case EISDIR: return "フォルダです";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case EFBIG: return "ファイルが大きすぎます";
    case EIO: return "入出力エラーです";
    case ENOMEM: return "メモリが足りません";
    case EBUSY: return "デバイスが使用中です";
    case ENODEV:
    case ENXIO: return "デバイスがありません";
    // An error without its own text still shows its number, so 17 gives the words for a system
    // error followed by 17.
    default: return "システムエラー " + std::to_string(error);
    }
}

namespace {

// A text in the program's language with its numbers put in.
template <typename... Values>
std::string AppFormat(const char* english, const char* japanese, Values... values)
{
    // The values pass through C varargs with a format chosen at run time, so both language texts
    // must take the same types in the same order: %zu for std::size_t, %d for int.
    char text[256];
    // The temporary string from AppText lives until the end of this statement, so its characters
    // stay valid while snprintf reads them.
    const int n = std::snprintf(text, sizeof text, AppText(english, japanese).c_str(), values...);
    // snprintf returns the full length even when it cut the text: 300 is limited to the 255
    // characters that fit, and a negative result gives an empty string.
    return std::string(text, n > 0 ? std::min(static_cast<std::size_t>(n), sizeof text - 1) : 0);
}

} // namespace

std::string PasteLeftOutText(std::size_t pastMeasure, std::size_t pastEnd)
{
    // Both counts are tested together first, because the tests below each report just one of them.
    if (pastMeasure > 0 && pastEnd > 0)
        return AppFormat("%zu note(s) past the end of their measure and %zu past the end of the pattern were left out.",
                         "小節の終わりを越える %zu 個の音とパターンの終わりを越える %zu 個の音は貼り付けませんでした。",
                         pastMeasure, pastEnd);
    if (pastMeasure > 0)
        return AppFormat("%zu note(s) past the end of their measure were left out.",
                         "小節の終わりを越える %zu 個の音は貼り付けませんでした。", pastMeasure);
    if (pastEnd > 0)
        return AppFormat("%zu note(s) past the end of the pattern were left out.",
                         "パターンの終わりを越える %zu 個の音は貼り付けませんでした。", pastEnd);
    // Empty when no note was left out, so callers can test for it before showing anything.
    return {};
}

std::string PatternLengthLimitText(int maxMeasures)
{
    return AppFormat("A pattern can be up to %d measures long.", "パターンの長さは %d 小節までです。", maxMeasures);
}

void SetAppMessagePreviewStop(std::function<void()> stop)
{
    // Replaces the function given before; an empty one turns the stopping off.
    PreviewStop() = std::move(stop);
}

void ShowAppMessageText(std::string_view text)
{
    // Previews stop even when the text is then dropped.
    StopPreviews();
    CPimTextOut* queued = PimGetFramework().GetBufferedTextOut();
    if (!queued)
        return;
    // The first text waiting wins: a second one that comes before the buffer is emptied is
    // dropped. The check needs a CPimTextOutBuffer; an output of another type is written to at
    // once.
    if (auto* buffer = dynamic_cast<CPimTextOutBuffer*>(queued); buffer && !buffer->GetText().empty())
        return;
    queued->Write(text);
}

void ShowAppMessage(int id)
{
    ShowAppMessageText(PimGetLocalizedStrings().GetString(id));
}

int AskAppQuestion(int buttons, std::string_view text, int icon)
{
    // Stopped before the box is asked, so no preview goes on while the question waits for its
    // answer.
    StopPreviews();
    CPimTextOut* box = PimGetFramework().GetMessageBoxTextOut();
    // Without a box nobody agreed: the careful answer.
    return box ? box->Ask(buttons, text, icon) : 1;
}

int AskAppMessage(int buttons, int id, int icon)
{
    return AskAppQuestion(buttons, PimGetLocalizedStrings().GetString(id), icon);
}
