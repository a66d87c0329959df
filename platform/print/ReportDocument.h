#pragma once
// A printable report built from a title, headings, label-value lists,
// notes, framed tables, horizontal bar charts and pictures drawn by the
// caller, laid out on the pages of a printer; the layout of every printed
// report of the program. A table that fits on a page is kept whole on one,
// with its heading; a longer one is cut between rows into one framed table
// per page, each closed by its bottom rule and headed by the caption rows,
// and no part holds a single row where the table has more. A heading never
// stands alone at the foot of a page. Each page carries the report's title
// and "Страница N из M" at its foot and holds the text of its own lines
// only. Everything is placed as it is added: what follows never moves what
// came before.
// Texts are set in Liberation Serif (body) and Liberation Sans (tables,
// charts), the metric twins of the clinic's forms' fonts.
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QPrinter;
class QRectF;

namespace plat {

class ReportDocument {
public:
    // The document is laid out for this printer's page (its resolution,
    // page size and margins); print() draws it there.
    explicit ReportDocument(QPrinter& printer);
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // The report's title: at the top of the first page and at the foot of
    // every page.
    void title(const QString& text);
    // A section heading; it starts a new page rather than stand alone at
    // the foot of one (with the note right after it, if any).
    void heading(const QString& text);
    // Label and value pairs, two aligned columns without frames.
    void fields(const std::vector<std::pair<QString, QString>>& rows);
    // A paragraph of body text; emphasised in bold.
    void note(const QString& text, bool emphasised = false);

    struct Column {
        QString caption;
        double widthPercent = 0;      // share of the text width; 0 shares the rest
        Qt::Alignment align = Qt::AlignLeft;
        // A caption over this column and its neighbours of the same group:
        // the table then has two caption rows, the group's caption above
        // the columns' own; a column without a group spans both.
        QString group = {};
    };
    // A framed table with a caption row (two with column groups), cut into
    // parts of whole pages where it does not fit on one, each part under
    // the caption rows; pointSize of its texts.
    void table(const std::vector<Column>& columns, const std::vector<std::vector<QString>>& rows,
               double pointSize = 9);

    struct Bar {
        QString label;
        double value = 0;
        QString text;  // written at the bar's end ("−18 %")
    };
    // Horizontal bars from a zero line, negative to the left, each with its
    // label before it and its text at its end, over a scale of whole units
    // chosen to hold every value.
    void barChart(const std::vector<Bar>& bars);

    // A picture the width of the text and heightMm high, which draw paints
    // into the rectangle it is given (device units of the printer) whenever
    // its page is drawn.
    using Painter = std::function<void(QPainter& painter, const QRectF& rect)>;
    void picture(double heightMm, Painter draw);

    // What follows starts on a new page (nothing happens at the start of
    // the document).
    void pageBreak();

    // Lays the document out on pages and draws them on the printer; throws
    // Error when the printer cannot be drawn on.
    void print();

    // Number of pages the document takes on the printer.
    int pageCount();

    QTextDocument& document() { return m_document; }

    // Smallest number of a table's rows on a page of their own: the last
    // part of a longer table takes rows from the part before rather than
    // stand with fewer; a table whose first part would hold fewer starts on
    // the next page.
    static constexpr int kRowsTogether = 2;

private:
    void newBlock(const QTextBlockFormat& block, const QTextCharFormat& chars);
    // A drawn object (chart, picture) in a paragraph of its own.
    void insertObject(const QTextCharFormat& object);
    double bodyHeight() const;
    // Inserts rows [from, to) under the caption rows as a framed table.
    QTextTable* insertTablePart(const std::vector<Column>& columns, const std::vector<std::vector<QString>>& rows,
                                size_t from, size_t to, double pointSize);
    // The heading waiting for its content goes on to the next page when
    // the content's first line (at top, from the top of the first page) is
    // drawn on a later page than the heading; true when it moved.
    bool keepWithHeading(double top);
    // keepWithHeading for content other than a table; the heading then has
    // its content.
    void contentPlaced(double top);
    // Puts what starts at the heading waiting for content, or else at the
    // table, on the next page; false when it already opens its page.
    bool moveToNextPage(QTextTable* table);
    int pageOf(double y) const;
    bool opensPage(double top) const;
    // Where the block's first line is drawn, from the top of the first page.
    double drawnTop(const QTextBlock& block) const;
    // Top of a table's row, from the top of the first page.
    double rowTop(QTextTable* table, int row) const;

    QPrinter& m_printer;
    QTextDocument m_document;
    QTextCursor m_cursor;
    QString m_title;
    bool m_empty = true;
    int m_lastHeading = -1;  // block number of a heading not yet followed by other content
    // The heading (block number) whose content has not come yet, and the
    // note after it, which stay with that content.
    int m_pendingHeading = -1;
    int m_pendingNote = -1;
    bool m_breakBefore = false;  // the next block starts a new page
    std::vector<Painter> m_pictures;
};

} // namespace plat
