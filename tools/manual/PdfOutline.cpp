#include "tools/manual/PdfOutline.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

namespace Manual {

namespace {

using Object = QPDFObjectHandle;

// Opens the page with `top` (points from its bottom) at the window's top edge, the zoom unchanged.
Object Destination(const std::vector<QPDFPageObjectHelper>& pages, int page, double top) {
    Object destination = Object::newArray();
    destination.appendItem(pages[static_cast<std::size_t>(page)].getObjectHandle());
    destination.appendItem(Object::newName("/XYZ"));
    destination.appendItem(Object::newNull());
    destination.appendItem(Object::newReal(top, 1));
    destination.appendItem(Object::newNull());
    return destination;
}

// Hangs the items under `parent` in their order; `open` shows them, else the parent starts closed.
void HangItems(Object parent, const std::vector<Object>& items, bool open) {
    if (items.empty()) {
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        Object item = items[i];
        item.replaceKey("/Parent", parent);
        if (i > 0) {
            item.replaceKey("/Prev", items[i - 1]);
        }
        if (i + 1 < items.size()) {
            item.replaceKey("/Next", items[i + 1]);
        }
    }
    parent.replaceKey("/First", items.front());
    parent.replaceKey("/Last", items.back());
    const auto count = static_cast<long long>(items.size());
    parent.replaceKey("/Count", Object::newInteger(open ? count : -count));
}

void AddOutline(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, const std::vector<SOutlineEntry>& entries) {
    Object root = pdf.makeIndirectObject(Object::newDictionary());
    root.replaceKey("/Type", Object::newName("/Outlines"));
    std::vector<Object> chapters;
    std::vector<std::vector<Object>> sections;  // of each chapter
    for (const SOutlineEntry& entry : entries) {
        Object item = pdf.makeIndirectObject(Object::newDictionary());
        item.replaceKey("/Title", Object::newUnicodeString(entry.title));
        item.replaceKey("/Dest", Destination(pages, entry.page, entry.top));
        // A section before the first chapter stands at the top level.
        if (entry.level > 1 && !chapters.empty()) {
            sections.back().push_back(item);
        } else {
            chapters.push_back(item);
            sections.emplace_back();
        }
    }
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        HangItems(chapters[i], sections[i], false);
    }
    HangItems(root, chapters, true);
    Object catalog = pdf.getRoot();
    catalog.replaceKey("/Outlines", root);
    catalog.replaceKey("/PageMode", Object::newName("/UseOutlines"));
}

void AddLink(QPDF& pdf, const std::vector<QPDFPageObjectHelper>& pages, const SPageLink& link) {
    Object annotation = Object::newDictionary();
    annotation.replaceKey("/Type", Object::newName("/Annot"));
    annotation.replaceKey("/Subtype", Object::newName("/Link"));
    annotation.replaceKey("/Rect", Object::newFromRectangle({link.left, link.bottom, link.right, link.top}));
    annotation.replaceKey("/Border", Object::parse("[0 0 0]"));
    annotation.replaceKey("/Dest", Destination(pages, link.targetPage, link.targetTop));
    Object page = pages[static_cast<std::size_t>(link.page)].getObjectHandle();
    Object annotations = page.getKey("/Annots");
    if (!annotations.isArray()) {
        annotations = page.replaceKeyAndGetNew("/Annots", Object::newArray());
    }
    annotations.appendItem(pdf.makeIndirectObject(annotation));
}

// The warnings qpdf gave since the last call, one a line; empty when there were none.
// qpdf repairs what it warns about, so a warning means Qt's file was damaged.
std::string TakeWarnings(QPDF& pdf) {
    std::string text;
    for (const QPDFExc& warning : pdf.getWarnings()) {
        text += text.empty() ? "" : "\n";
        text += warning.what();
    }
    return text;
}

// Replaces `path` by `bytes` as a whole: they go into a file beside it first, which then
// takes its name, so a failure leaves the old file as it was. A fixed name and not
// mkstemp's, whose file would keep mode 0600 after the rename.
bool ReplaceFile(const std::string& path, const std::string_view bytes, std::string& error) {
    const std::string part = path + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::remove(part.c_str());
            error = "cannot write " + part;
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        error = "cannot rename " + part + " to " + path;
        return false;
    }
    return true;
}

// With SOURCE_DATE_EPOCH set (reproducible-builds.org: seconds since 1970, UTC), the
// document is dated at that moment instead of the time of the build, so that two builds
// of one source give the same bytes. Unset or not a plain number: the date stays.
void DateFromSourceDateEpoch(QPDF& pdf) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch || !*epoch || std::strspn(epoch, "0123456789") != std::strlen(epoch) || std::strlen(epoch) > 12) {
        return;
    }
    const std::time_t seconds = static_cast<std::time_t>(std::stoll(epoch));
    std::tm utc{};
    std::array<char, 32> date{};
    if (!gmtime_r(&seconds, &utc) || std::strftime(date.data(), date.size(), "D:%Y%m%d%H%M%SZ", &utc) == 0) {
        return;
    }
    Object info = pdf.getTrailer().getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(Object::newDictionary());
        pdf.getTrailer().replaceKey("/Info", info);
    }
    info.replaceKey("/CreationDate", Object::newString(date.data()));
    if (info.hasKey("/ModDate")) {
        info.replaceKey("/ModDate", Object::newString(date.data()));
    }
}

// Qt names each embedded font subset with a tag of six capitals ("QGGAAA+DejaVuSans") that
// differs from run to run, as does the order of its fonts' objects. Each tag becomes one
// made from the font's own name (FNV-1a, in base 26), the same in every run; a name shared by
// a font and its descriptors stays shared, and another subset of the same font gets a tag of
// its own.
void NameFontSubsetsByTheirFonts(QPDF& pdf) {
    std::map<std::string, std::string> renamed;  // old name -> new name
    std::map<std::string, int> subsetsOfFont;     // font name -> subsets named so far
    const auto isTagged = [](const std::string& name) {
        return name.size() > 8 && name[7] == '+' &&
               std::all_of(name.begin() + 1, name.begin() + 7, [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    for (Object object : pdf.getAllObjects()) {
        if (!object.isDictionary()) {
            continue;
        }
        for (const char* key : {"/FontName", "/BaseFont"}) {
            Object value = object.getKey(key);
            if (!value.isName() || !isTagged(value.getName())) {
                continue;
            }
            const std::string name = value.getName();
            auto [entry, added] = renamed.try_emplace(name);
            if (added) {
                const std::string font = name.substr(8);
                std::uint32_t hash = 2166136261u;
                for (const char c : font + "#" + std::to_string(subsetsOfFont[font]++)) {
                    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
                }
                std::string tag(6, 'A');
                for (char& letter : tag) {
                    letter = static_cast<char>('A' + hash % 26);
                    hash /= 26;
                }
                entry->second = "/" + tag + "+" + font;
            }
            object.replaceKey(key, Object::newName(entry->second));
        }
    }
}

}  // namespace

bool WriteWithOutline(const std::string& bytes, const std::string& path, const std::vector<SOutlineEntry>& entries,
                      const std::vector<SPageLink>& links, std::string& error) {
    std::shared_ptr<Buffer> written;
    try {
        QPDF pdf;
        // Warnings are collected and reported with the failure, not printed on their own.
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(path.c_str(), bytes.data(), bytes.size());
        if (const std::string warnings = TakeWarnings(pdf); !warnings.empty()) {
            error = "the PDF to write is damaged:\n" + warnings;
            return false;
        }
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        const auto onAPage = [&pages](int page) { return page >= 0 && page < static_cast<int>(pages.size()); };
        for (const SOutlineEntry& entry : entries) {
            if (!onAPage(entry.page)) {
                error = "a bookmark beyond the last page: " + entry.title;
                return false;
            }
        }
        for (const SPageLink& link : links) {
            if (!onAPage(link.page) || !onAPage(link.targetPage)) {
                error = "a link beyond the last page";
                return false;
            }
        }
        AddOutline(pdf, pages, entries);
        for (const SPageLink& link : links) {
            AddLink(pdf, pages, link);
        }
        DateFromSourceDateEpoch(pdf);
        NameFontSubsetsByTheirFonts(pdf);
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The file's identifier comes from its contents, not from the time or a random number:
        // both its halves, the first of which would otherwise be kept from the input.
        pdf.getTrailer().removeKey("/ID");
        writer.setDeterministicID(true);
        // Qt's compressed streams are copied, not unpacked and packed again.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        // Objects are read as they are written, so damage can show only now.
        if (const std::string warnings = TakeWarnings(pdf); !warnings.empty()) {
            error = "the PDF to write is damaged:\n" + warnings;
            return false;
        }
        written = writer.getBufferSharedPointer();
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return ReplaceFile(path, {reinterpret_cast<const char*>(written->getBuffer()), written->getSize()}, error);
}

}  // namespace Manual
