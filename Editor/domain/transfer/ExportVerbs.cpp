/*
 * Keeps one process-wide list of export formats that starts with the MIDI and WAV entries and
 * grows by registration. Lookup and verb creation walk the same list, so an index found by name
 * also fits the made verbs until the list changes. Entries hold factories, so each request gets
 * new objects.
 */
#include "Editor/domain/transfer/ExportVerbs.h"

#include "Editor/domain/transfer/RenderFile.h"
#include "Editor/domain/transfer/SmfExport.h"
#include "Editor/domain/transfer/WavExport.h"

namespace {

std::deque<CExportVerbEntry> BuiltInVerbs()
{
    std::deque<CExportVerbEntry> verbs;
    verbs.push_back({{"Export &Pattern as MIDI File...", "パターンを MIDI ファイルに書き出し(&P)..."},
                     {"Export &Arrangement as MIDI File...", "アレンジを MIDI ファイルに書き出し(&A)..."},
                     {{"Standard MIDI Files", "スタンダード MIDI ファイル"}, "*.mid", "MIDI"},
                     false,
                     [](const std::string&) { return std::make_unique<CMidiExportVerb>(); }});
    verbs.push_back({{"Export Pattern as &WAV File...", "パターンを WAV ファイルに書き出し(&W)..."},
                     {"Export Arrangement as WA&V File...", "アレンジを WAV ファイルに書き出し(&V)..."},
                     {{"Audio Files", "オーディオファイル"}, RenderFilePatterns(), "WAV"},
                     true,
                     [](const std::string& waveDataPath) { return std::make_unique<CWavExportVerb>(waveDataPath); }});
    return verbs;
}

std::deque<CExportVerbEntry>& Registered()
{
    // Filled on the first call, so even a registration made during another file's static
    // initialisation lands after the built-ins.
    static std::deque<CExportVerbEntry> verbs = BuiltInVerbs();
    return verbs;
}

}  // namespace

const std::deque<CExportVerbEntry>& ExportVerbEntries()
{
    return Registered();
}

void RegisterExportVerb(CExportVerbEntry entry)
{
    // Appending to a deque keeps references to existing entries valid, but not iterators.
    Registered().push_back(std::move(entry));
}

void KeepFirstExportVerbs(std::size_t count)
{
    std::deque<CExportVerbEntry>& verbs = Registered();
    // With three entries, a count of 2 drops the last; 3 or more drops none.
    while (verbs.size() > count)
        verbs.pop_back();
}

std::vector<std::unique_ptr<IExportVerb>> MakeExportVerbs(const std::string& waveDataPath)
{
    std::vector<std::unique_ptr<IExportVerb>> verbs;
    for (const CExportVerbEntry& entry : Registered())
        verbs.push_back(entry.make(waveDataPath));
    return verbs;
}

std::size_t FindExportVerb(std::string_view name)
{
    const std::deque<CExportVerbEntry>& verbs = Registered();
    // An entry holds no command name, so a temporary verb is made with an empty path to ask; among
    // duplicates the first registered wins.
    for (std::size_t i = 0; i < verbs.size(); ++i)
        if (verbs[i].make({})->GetName() == name)
            return i;
    return verbs.size();
}
