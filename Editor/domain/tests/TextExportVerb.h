#pragma once

// A kind of file only the tests register: the item's name and its count of
// notes or steps, one line. It shows that a registered verb reaches the
// command and the File menu without any other change.

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/transfer/ExportVerbs.h"

#include <string>

class CTextExportVerb final : public IExportVerb {
public:
    std::string_view GetName() const override { return "text"; }
    std::string_view GetExtension() const override { return ".txt"; }
    bool WritePattern(const CExportContext&, const CPattern& pattern, IExportSink& sink, std::string&) const override
    {
        return Line(sink, std::string(pattern.name), pattern.notes.size());
    }
    bool WriteArrange(const CExportContext&, const CArrange& arrange, IExportSink& sink, std::string&) const override
    {
        return Line(sink, arrange.name, arrange.steps.size());
    }

    static CExportVerbEntry Entry()
    {
        return {{"Export Pattern as &Text...", "パターンをテキストに書き出し(&T)..."},
                {"Export Arrangement as Te&xt...", "アレンジをテキストに書き出し(&X)..."},
                {{"Text Files", "テキストファイル"}, "*.txt", "Text"},
                false,
                [](const std::string&) { return std::make_unique<CTextExportVerb>(); }};
    }

private:
    static bool Line(IExportSink& sink, const std::string& name, std::size_t count)
    {
        const std::string line = name + " " + std::to_string(count) + "\n";
        return sink.Write(line.data(), line.size());
    }
};

// Registers the text verb for the life of a test; the registry is as it was after.
class CTextExportVerbScope {
public:
    CTextExportVerbScope() : m_before(ExportVerbEntries().size()) { RegisterExportVerb(CTextExportVerb::Entry()); }
    ~CTextExportVerbScope() { KeepFirstExportVerbs(m_before); }
    std::size_t Index() const { return m_before; }

private:
    std::size_t m_before;
};
