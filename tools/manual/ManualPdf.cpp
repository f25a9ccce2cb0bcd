// Builds a manual's PDF from its Markdown source with Qt's own PDF writer:
// the text stays text, every chapter starts a page, a contents table with page
// numbers replaces the paragraph "@contents", and the chapters and their
// sections become the PDF's bookmarks. Qt writes no document outline and no
// links, so qpdf adds both to what Qt wrote before the file is written.
// Usage: zte-manual-pdf SOURCE.md OUTPUT.pdf FONT_FAMILY TITLE
#include "tools/manual/PdfOutline.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

constexpr int kResolution = 1200;           // dots per inch of the writer
constexpr double kMarginMillimetres = 20.0;  // all four sides; the page number sits in the bottom one
constexpr double kBodyPoints = 10.5;
const char* const kContentsMarker = "@contents";

double MillimetresToDots(double millimetres) { return millimetres / 25.4 * kResolution; }
// Block and table measures count in pixels of 1/96 inch, whatever the device.
double PointsToPixels(double points) { return points * 96.0 / 72.0; }

// A chapter (level 1) or a section (level 2) and where the layout put it.
struct SManualHeading {
    int level = 0;
    QString title;
    int blockNumber = 0;
    int page = 0;       // from 0
    double top = 0.0;   // dots below the top of the page's body
};

class CManualBuilder {
public:
    CManualBuilder(QTextDocument& document, QPdfWriter& writer) : m_document(document), m_writer(writer) {}

    bool Load(const QString& sourcePath, const QString& family) {
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly)) {
            std::cerr << "cannot read " << sourcePath.toStdString() << std::endl;
            return false;
        }
        m_document.documentLayout()->setPaintDevice(&m_writer);
        QFont font(family);
        font.setPointSizeF(kBodyPoints);
        // Ligatures would turn "fi" into one character that a search for "file" misses.
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_document.setDefaultFont(font);
        m_document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(sourcePath).absolutePath() + "/"));
        m_document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
        m_bodySize = QSizeF(m_writer.width() - 2 * MillimetresToDots(kMarginMillimetres),
                            m_writer.height() - 2 * MillimetresToDots(kMarginMillimetres));
        m_document.setPageSize(m_bodySize);
        // A little room at each page edge, so that no glyph of a page's first line reaches into
        // the page before it.
        m_document.setDocumentMargin(PointsToPixels(3));
        return ShapeBlocks(QFileInfo(sourcePath).absolutePath()) && InsertContents();
    }

    // Lays the document out until the contents' page numbers no longer move it.
    // Lays the document out until neither the contents' page numbers nor a lead line
    // moved to a new page changes it.
    void Paginate() {
        for (int round = 0; round < 8; ++round) {
            FindHeadings();
            const bool numbers = FillContents();
            const bool leads = KeepLeadsWithText();
            if (!numbers && !leads) {
                return;
            }
        }
        FindHeadings();
    }

    void Print(QPainter& painter, const QFont& footerFont) {
        const double margin = MillimetresToDots(kMarginMillimetres);
        const int pages = m_document.pageCount();
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                m_writer.newPage();
            }
            painter.save();
            painter.translate(margin, margin - page * m_bodySize.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(QPointF(0, page * m_bodySize.height()), m_bodySize);
            painter.setClipRect(context.clip);
            m_document.documentLayout()->draw(&painter, context);
            painter.restore();
            if (page > 0) {
                painter.setFont(footerFont);
                painter.setPen(QColor(90, 90, 90));
                const QRectF footer(margin, m_writer.height() - margin * 0.75, m_bodySize.width(), margin * 0.5);
                painter.drawText(footer, Qt::AlignHCenter | Qt::AlignTop, QString::number(page + 1));
            }
        }
    }

    std::vector<Manual::SOutlineEntry> Outline() const {
        std::vector<Manual::SOutlineEntry> entries;
        for (const SManualHeading& heading : m_headings) {
            Manual::SOutlineEntry entry;
            entry.level = heading.level;
            entry.title = heading.title.toStdString();
            entry.page = heading.page;
            // A little above the heading, so that it is not cut by the window's edge.
            entry.top = std::min(PageHeightPoints(), PageOffsetToPoints(heading.top) + 12.0);
            entries.push_back(entry);
        }
        return entries;
    }

    // Each row of the contents leads to its chapter or section.
    std::vector<Manual::SPageLink> ContentsLinks() const {
        std::vector<Manual::SPageLink> links;
        if (!m_contents) {
            return links;
        }
        const double dotsToPoints = 72.0 / kResolution;
        const double margin = MillimetresToDots(kMarginMillimetres);
        int row = 0;
        for (const SManualHeading& heading : m_headings) {
            if (!IsListed(m_document.findBlockByNumber(heading.blockNumber))) {
                continue;
            }
            const QTextBlock title = m_contents->cellAt(row, 0).firstCursorPosition().block();
            ++row;
            const QTextLayout* lines = title.layout();
            if (!lines || lines->lineCount() == 0) {
                continue;
            }
            const double y = FirstLineTop(title);
            Manual::SPageLink link;
            link.page = PageOf(y);
            link.left = margin * dotsToPoints;
            link.right = (margin + m_bodySize.width()) * dotsToPoints;
            link.top = PageOffsetToPoints(y - link.page * m_bodySize.height());
            link.bottom = link.top - lines->lineAt(0).height() * dotsToPoints;
            link.targetPage = heading.page;
            link.targetTop = std::min(PageHeightPoints(), PageOffsetToPoints(heading.top) + 12.0);
            links.push_back(link);
        }
        return links;
    }

private:
    // Chapters start pages, headings get their colour and room, pictures fit the text width.
    bool ShapeBlocks(const QString& sourceFolder) {
        // Tables of the source: the text's width, thin grey rules, room in the cells.
        for (QTextFrame* frame : m_document.rootFrame()->childFrames()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                QTextTableFormat format = table->format();
                format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
                format.setBorder(0.5);
                format.setBorderBrush(QColor(150, 150, 150));
                format.setBorderCollapse(true);
                format.setCellPadding(PointsToPixels(3));
                format.setCellSpacing(0);
                format.setBottomMargin(PointsToPixels(8));
                table->setFormat(format);
            }
        }
        bool first = true;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            const int level = block.blockFormat().headingLevel();
            QTextCursor cursor(block);
            if (level > 0) {
                QTextBlockFormat format = block.blockFormat();
                format.setTopMargin(PointsToPixels(level == 1 ? 0 : 14));
                format.setBottomMargin(PointsToPixels(level == 1 ? 14 : 6));
                if (level == 1 && !first) {
                    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                }
                cursor.setBlockFormat(format);
                QTextCharFormat characters;
                characters.setForeground(QColor(20, 50, 100));
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(characters);
                first = first && level != 1;
            } else if (block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0) {
                // Quoted program texts (the messages) stand out from what the manual says about them.
                QTextBlockFormat format = block.blockFormat();
                format.setLeftMargin(PointsToPixels(14));
                format.setBottomMargin(PointsToPixels(2));
                cursor.setBlockFormat(format);
                QTextCharFormat characters;
                characters.setForeground(QColor(110, 30, 30));
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(characters);
            } else if (!block.text().isEmpty()) {
                QTextBlockFormat format = block.blockFormat();
                format.setBottomMargin(std::max(format.bottomMargin(), PointsToPixels(5)));
                cursor.setBlockFormat(format);
            }
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat()) {
                    continue;
                }
                QTextImageFormat image = fragment.charFormat().toImageFormat();
                const QString path = sourceFolder + "/" + image.name();
                const QImage picture(path);
                if (picture.isNull()) {
                    std::cerr << "no picture " << path.toStdString() << std::endl;
                    return false;
                }
                m_document.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
                // Image sizes count in pixels of 1/96 inch; a screenshot is shown at about
                // 150 dots per inch, narrower than the text when it is small.
                const double textWidth = m_bodySize.width() * 96.0 / kResolution;
                const double width = std::min(textWidth, picture.width() * 96.0 / 150.0);
                image.setWidth(width);
                image.setHeight(width * picture.height() / picture.width());
                QTextCursor pictureCursor(&m_document);
                pictureCursor.setPosition(fragment.position());
                pictureCursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                pictureCursor.setCharFormat(image);
                // A paragraph holding only a picture is centred.
                if (block.text().trimmed().size() == 1) {
                    QTextBlockFormat centred = block.blockFormat();
                    centred.setAlignment(Qt::AlignHCenter);
                    cursor.setBlockFormat(centred);
                }
            }
        }
        return true;
    }

    bool InsertContents() {
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            if (block.text().trimmed() != kContentsMarker) {
                continue;
            }
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            m_listedAfter = block.position();
            int rows = 0;
            for (QTextBlock heading = m_document.begin(); heading.isValid(); heading = heading.next()) {
                rows += IsListed(heading) ? 1 : 0;
            }
            QTextTableFormat format;
            format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
            format.setCellPadding(PointsToPixels(2));
            format.setCellSpacing(0);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setColumnWidthConstraints(
                {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
            m_contents = cursor.insertTable(rows, 2, format);
            m_listedAfter = m_contents->lastPosition();
            int row = 0;
            for (QTextBlock heading = m_document.begin(); heading.isValid(); heading = heading.next()) {
                if (!IsListed(heading)) {
                    continue;
                }
                const bool chapter = heading.blockFormat().headingLevel() == 1;
                QTextCharFormat characters;
                characters.setFontWeight(chapter ? QFont::Bold : QFont::Normal);
                // Chapters stand apart from the sections before them; sections are indented.
                for (int column = 0; column < 2; ++column) {
                    QTextTableCell cell = m_contents->cellAt(row, column);
                    QTextTableCellFormat padding = cell.format().toTableCellFormat();
                    padding.setTopPadding(PointsToPixels(chapter && row > 0 ? 7 : 1));
                    cell.setFormat(padding);
                }
                QTextCursor title = m_contents->cellAt(row, 0).firstCursorPosition();
                title.insertText(chapter ? heading.text() : QString(3, QChar(0x2003)) + heading.text(), characters);
                QTextCursor number = m_contents->cellAt(row, 1).firstCursorPosition();
                QTextBlockFormat right;
                right.setAlignment(Qt::AlignRight);
                number.setBlockFormat(right);
                number.insertText("0", characters);
                ++row;
            }
            return true;
        }
        return true;  // a manual without a contents table
    }

    // Chapters and sections after the contents table (the title and the contents' own
    // heading come before it).
    bool IsListed(const QTextBlock& block) const {
        const int level = block.blockFormat().headingLevel();
        return level >= 1 && level <= 2 && block.position() > m_listedAfter;
    }

    // Where the layout put a block's first line, in document coordinates: a page break
    // moves the lines, not the block's frame, and a table cell's lines count from its cell.
    // The layout counts in 1/64 units, so a line at the top of a page may sit a hair above it.
    double FirstLineTop(const QTextBlock& block) const {
        const QRectF box = m_document.documentLayout()->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0) {
            return box.top();
        }
        const double frameOffset = box.top() - (lines->boundingRect().top() + lines->position().y());
        return frameOffset + lines->position().y() + lines->lineAt(0).y();
    }
    double PageHeightPoints() const { return m_writer.pageLayout().fullRect(QPageLayout::Point).height(); }
    // Dots below the top of a page's body, as PDF points from the page's bottom.
    double PageOffsetToPoints(double dots) const {
        return PageHeightPoints() - (MillimetresToDots(kMarginMillimetres) + dots) * 72.0 / kResolution;
    }
    int PageOf(double y) const { return static_cast<int>(std::floor((y + 1.0) / m_bodySize.height())); }

    // A section heading or a bold line that introduces what follows ("Message 27").
    static bool IsLeadLine(const QTextBlock& block) {
        if (block.blockFormat().headingLevel() >= 2) {
            return true;
        }
        if (block.text().isEmpty() || block.text().size() > 40 || QTextCursor(block).currentTable()) {
            return false;
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() < QFont::Bold) {
                return false;
            }
        }
        return true;
    }

    // A lead line left alone at the bottom of a page moves to the next one. True when one moved.
    bool KeepLeadsWithText() {
        bool moved = false;
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            const QTextBlock next = block.next();
            if (!next.isValid() || !IsLeadLine(block) ||
                block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore ||
                PageOf(FirstLineTop(block)) == PageOf(FirstLineTop(next))) {
                continue;
            }
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            moved = true;
        }
        return moved;
    }

    void FindHeadings() {
        m_headings.clear();
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
            const int level = block.blockFormat().headingLevel();
            if (level < 1 || level > 2) {
                continue;
            }
            SManualHeading heading;
            heading.level = level;
            heading.title = block.text();
            heading.blockNumber = block.blockNumber();
            const double y = FirstLineTop(block);
            heading.page = PageOf(y);
            heading.top = y - heading.page * m_bodySize.height();
            m_headings.push_back(heading);
        }
    }

    // True when a page number changed.
    bool FillContents() {
        if (!m_contents) {
            return false;
        }
        bool changed = false;
        int row = 0;
        for (const SManualHeading& heading : m_headings) {
            const QTextBlock block = m_document.findBlockByNumber(heading.blockNumber);
            if (!IsListed(block)) {
                continue;
            }
            QTextCursor cursor = m_contents->cellAt(row, 1).firstCursorPosition();
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            const QString number = QString::number(heading.page + 1);
            if (cursor.selectedText() != number) {
                const QTextCharFormat characters = cursor.charFormat();
                cursor.insertText(number, characters);
                changed = true;
            }
            ++row;
        }
        return changed;
    }

    QTextDocument& m_document;
    QPdfWriter& m_writer;
    QSizeF m_bodySize;
    QTextTable* m_contents = nullptr;
    int m_listedAfter = 0;
    std::vector<SManualHeading> m_headings;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: zte-manual-pdf SOURCE.md OUTPUT.pdf FONT_FAMILY TITLE" << std::endl;
        return 2;
    }
    // Fonts only: no screen is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString family = QString::fromUtf8(argv[3]);
    {
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        QPdfWriter writer(&written);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setTitle(QString::fromUtf8(argv[4]));
        writer.setCreator(QString::fromUtf8(argv[4]));
        QTextDocument document;
        CManualBuilder builder(document, writer);
        if (!builder.Load(QString::fromLocal8Bit(argv[1]), family)) {
            return 1;
        }
        builder.Paginate();
        QPainter painter(&writer);
        // Screenshots keep every pixel: JPEG would blur the editor's small texts.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        QFont footer(family);
        footer.setPointSizeF(9);
        footer.setStyleStrategy(QFont::PreferNoShaping);
        builder.Print(painter, footer);
        painter.end();
        std::string error;
        if (!Manual::WriteWithOutline(written.data().toStdString(), output.toStdString(), builder.Outline(),
                                      builder.ContentsLinks(), error)) {
            std::cerr << "no bookmarks: " << error << std::endl;
            return 1;
        }
    }
    return 0;
}
