#include "tools/manual/PdfOutline.h"

#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/TempFolder.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// A whole PDF of `pages` pages, each drawing one line; streams uncompressed, so
// that a test can find and damage them.
// With a creation date, the document information holds it, and with a subset tag the
// pages use a font subset of that tag, as Qt's writer makes them.
std::string MakePdf(int pages, const std::string& creationDate = {}, const std::string& subsetTag = {}) {
    QPDF pdf;
    pdf.emptyPDF();
    if (!creationDate.empty()) {
        QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/CreationDate", QPDFObjectHandle::newString(creationDate));
        pdf.getTrailer().replaceKey("/Info", info);
    }
    QPDFPageDocumentHelper document(pdf);
    for (int i = 0; i < pages; ++i) {
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 595 842]"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "0 0 m 100 100 l S\n"));
        if (!subsetTag.empty()) {
            QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /FontDescriptor /FontName /" + subsetTag + "+DejaVuSans >>"));
            QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                "<< /Type /Font /Subtype /TrueType /BaseFont /" + subsetTag + "+DejaVuSans >>"));
            font.replaceKey("/FontDescriptor", descriptor);
            QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey("/F1", font);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
            page.replaceKey("/Resources", resources);
        }
        document.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// `text` with its first `from` replaced by `to` of the same length, so that every offset holds.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(from.size(), to.size());
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

const std::vector<Manual::SOutlineEntry> kEntries{{1, "Chapter", 1, 800.0}, {2, "Section", 2, 400.0}};
const std::vector<Manual::SPageLink> kLinks{{0, 50.0, 700.0, 500.0, 712.0, 1, 800.0}};

TEST(PdfOutline, AWholePdfReplacesTheTargetWhole) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "outline");
    const std::string target = folder.Write("Manual.pdf", "an older manual");
    std::string error;
    ASSERT_TRUE(Manual::WriteWithOutline(MakePdf(3), target, kEntries, kLinks, error)) << error;
    EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{"Manual.pdf"});

    QPDF written;
    written.setSuppressWarnings(true);
    written.processFile(target.c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(written).getAllPages().size(), 3u);
    QPDFObjectHandle outlines = written.getRoot().getKey("/Outlines");
    EXPECT_EQ(outlines.getKey("/First").getKey("/Title").getUTF8Value(), "Chapter");
    EXPECT_EQ(outlines.getKey("/First").getKey("/First").getKey("/Title").getUTF8Value(), "Section");
    EXPECT_EQ(QPDFPageDocumentHelper(written).getAllPages()[0].getObjectHandle().getKey("/Annots").getArrayNItems(), 1);
    // A file cut short or with offsets of another file reads only with repairs.
    EXPECT_FALSE(written.anyWarnings());
    for (const QPDFExc& warning : written.getWarnings()) {
        ADD_FAILURE() << warning.what();
    }
}

// Two builds of one source at different times give the same bytes where SOURCE_DATE_EPOCH
// says when the source is from; without it a document keeps the date it was made with.
TEST(PdfOutline, BuildsOfOneSourceAreAlikeWhenTheSourceIsDated) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "outline");
    Platform::CEnvironmentVariablesScope environment;
    // Qt's font subsets are tagged differently in every run.
    int run = 0;
    const auto written = [&](const std::string& madeAt, const std::string& name) {
        const std::string target = folder / name;
        std::string error;
        const std::string tag = ++run % 2 ? "QGGAAA" : "QUFAAB";
        EXPECT_TRUE(Manual::WriteWithOutline(MakePdf(3, madeAt, tag), target, kEntries, kLinks, error)) << error;
        return Platform::ReadWholeFile(target);
    };
    const auto dateOf = [&](const std::string& name) {
        QPDF pdf;
        pdf.processFile((folder / name).c_str());
        return pdf.getTrailer().getKey("/Info").getKey("/CreationDate").getUTF8Value();
    };
    environment.Set("SOURCE_DATE_EPOCH", "1781740800");
    const std::string first = written("D:20261218101500Z", "first.pdf");
    EXPECT_EQ(first, written("D:20261219093000Z", "second.pdf"));
    EXPECT_EQ(dateOf("first.pdf"), "D:20260618000000Z");
    // One tag for the font and its descriptor, not the tag Qt gave.
    const std::size_t tagged = first.find("+DejaVuSans");
    ASSERT_GT(tagged, 6u);
    const std::string tag = first.substr(tagged - 6, 6);
    EXPECT_NE(tag, "QGGAAA");
    EXPECT_NE(first.find("/BaseFont /" + tag + "+DejaVuSans"), std::string::npos);
    EXPECT_NE(first.find("/FontName /" + tag + "+DejaVuSans"), std::string::npos);
    // Not a time: the date stays.
    for (const char* epoch : {"", "soon", "-5", "1781740800x"}) {
        environment.Set("SOURCE_DATE_EPOCH", std::string(epoch));
        written("D:20261218101500Z", "kept.pdf");
        EXPECT_EQ(dateOf("kept.pdf"), "D:20261218101500Z") << epoch;
    }
    environment.Set("SOURCE_DATE_EPOCH", std::nullopt);
    EXPECT_NE(first, written("D:20261219093000Z", "undated.pdf"));
    EXPECT_EQ(dateOf("undated.pdf"), "D:20261219093000Z");
}

TEST(PdfOutline, ADamagedPdfFailsAndLeavesTheTargetAsItWas) {
    const std::string whole = MakePdf(3);
    const std::string xrefAt = whole.substr(whole.rfind("startxref\n") + 10);
    const std::string offset = xrefAt.substr(0, xrefAt.find('\n'));
    struct SCase {
        const char* name;
        std::string bytes;
    };
    const std::vector<SCase> cases{
        // qpdf finds the table again from the objects, with a warning.
        {"the cross-reference table is not where the trailer says",
         Replaced(whole, "startxref\n" + offset, "startxref\n" + std::string(offset.size(), '9'))},
        // read only when the stream is written: qpdf looks for its end, with a warning
        {"a stream is longer than its /Length", Replaced(whole, "/Length 18", "/Length 10")},
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"not a PDF", "%!PS-Adobe-3.0\nshowpage\n"},
        {"empty", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Platform::CTempFolder folder(ZTE_BINARY_DIR, "outline");
        const std::string target = folder.Write("Manual.pdf", "an older manual");
        std::string error;
        EXPECT_FALSE(Manual::WriteWithOutline(c.bytes, target, kEntries, kLinks, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Platform::ReadWholeFile(target), "an older manual");
        EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{"Manual.pdf"});

        // Without an older file none is made.
        std::filesystem::remove(target);
        EXPECT_FALSE(Manual::WriteWithOutline(c.bytes, target, kEntries, kLinks, error));
        EXPECT_TRUE(NamesIn(folder.Path()).empty());
    }
}

TEST(PdfOutline, ATargetThatCannotBeReplacedLeavesNoPartBehind) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "outline");
    const std::string target = folder / "Manual.pdf";
    std::filesystem::create_directory(target);  // a folder cannot be renamed over
    std::string error;
    EXPECT_FALSE(Manual::WriteWithOutline(MakePdf(3), target, kEntries, kLinks, error));
    EXPECT_NE(error.find("Manual.pdf"), std::string::npos) << error;
    EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{"Manual.pdf"});
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace
