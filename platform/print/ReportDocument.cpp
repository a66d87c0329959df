#include "platform/print/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextObjectInterface>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Errors.h"

namespace plat {

namespace {

const QString kSerif = QStringLiteral("Liberation Serif");
const QString kSans = QStringLiteral("Liberation Sans");

constexpr int kBarChartType = QTextFormat::UserObject + 1;
constexpr int kPictureType = QTextFormat::UserObject + 2;
enum ChartProperty {
    ChartLabels = QTextFormat::UserProperty + 1,
    ChartValues,
    ChartTexts,
    PictureIndex,
    PictureHeight,
};

QTextCharFormat charFormat(const QString& family, double points, bool bold = false)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// Margins, paddings and borders of the layout are given in pixels of
// 96 per inch, which the layout scales to the printer's resolution.
constexpr double mm(double millimetres)
{
    return millimetres / 25.4 * 96;
}

QFont font(const QString& family, double points, QPaintDevice* device)
{
    QFont f(family);
    f.setPointSizeF(points);
    // Sizes on the printer's own resolution, so the layout and the
    // drawing agree on every device (PDF, printer, preview).
    return QFont(f, device);
}

// Whole-unit steps 1, 2, 5 (times a power of ten) giving at most eight
// intervals over [lo, hi]; lo and hi are widened to whole steps.
void niceScale(double& lo, double& hi, double& step)
{
    if (hi - lo <= 0)
        hi = lo + 10;
    const double raw = (hi - lo) / 8;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    step = magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw)
            break;
    }
    step = std::max(step, 1.0);
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
}

QString tickText(double v)
{
    return QString::number(static_cast<long long>(std::llround(v))).replace('-', QChar(0x2212));
}

// Draws the horizontal bar charts of the document.
class BarChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        const QFontMetricsF fm(font(kSans, 8, doc->documentLayout()->paintDevice()));
        const int rows = int(format.property(ChartLabels).toStringList().size());
        return {doc->pageSize().width() - 2 * doc->documentMargin(), (rows * 1.8 + 2.5) * fm.height()};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format) override
    {
        const QStringList labels = format.property(ChartLabels).toStringList();
        const QStringList texts = format.property(ChartTexts).toStringList();
        const QVariantList values = format.property(ChartValues).toList();
        const QFont f = font(kSans, 8, doc->documentLayout()->paintDevice());
        const QFontMetricsF fm(f);
        const double row = 1.8 * fm.height();

        double lo = 0, hi = 0;
        double labelWidth = 0, textWidth = fm.horizontalAdvance(QStringLiteral("0000 %"));
        for (int i = 0; i < labels.size(); ++i) {
            lo = std::min(lo, values.value(i).toDouble());
            hi = std::max(hi, values.value(i).toDouble());
            labelWidth = std::max(labelWidth, fm.horizontalAdvance(labels[i]));
            textWidth = std::max(textWidth, fm.horizontalAdvance(texts.value(i)));
        }
        labelWidth = std::min(labelWidth + 1.5 * fm.height(), rect.width() * 0.35);
        double step = 1;
        niceScale(lo, hi, step);

        const double left = rect.left() + labelWidth + textWidth;
        const double right = rect.right() - textWidth;
        const double top = rect.top() + 0.5 * fm.height();
        const double bottom = top + labels.size() * row;
        auto xOf = [&](double v) { return left + (v - lo) / (hi - lo) * (right - left); };

        painter->save();
        painter->setFont(f);
        const double hair = std::max(1.0, fm.height() / 40);

        // Grid and scale.
        painter->setPen(QPen(QColor(190, 190, 190), hair));
        for (double v = lo; v <= hi + step / 2; v += step) {
            const double x = xOf(v);
            painter->drawLine(QPointF(x, top), QPointF(x, bottom));
            painter->setPen(Qt::black);
            painter->drawText(QRectF(x - textWidth, bottom + 0.2 * fm.height(), 2 * textWidth, fm.height()),
                              Qt::AlignHCenter | Qt::AlignTop, tickText(v));
            painter->setPen(QPen(QColor(190, 190, 190), hair));
        }

        // Bars with their labels and values.
        const double zero = xOf(0);
        for (int i = 0; i < labels.size(); ++i) {
            const double v = values.value(i).toDouble();
            const double y = top + i * row;
            const QRectF bar(QPointF(std::min(zero, xOf(v)), y + 0.2 * row), QPointF(std::max(zero, xOf(v)), y + 0.8 * row));
            painter->setPen(Qt::NoPen);
            painter->setBrush(v < 0 ? QColor(70, 120, 190) : QColor(220, 120, 50));
            painter->drawRect(bar);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(rect.left(), y, labelWidth - 0.5 * fm.height(), row),
                              Qt::AlignRight | Qt::AlignVCenter,
                              fm.elidedText(labels[i], Qt::ElideRight, labelWidth - 0.5 * fm.height()));
            const double gap = 0.3 * fm.height();
            if (v < 0)
                painter->drawText(QRectF(bar.left() - gap - textWidth, y, textWidth, row),
                                  Qt::AlignRight | Qt::AlignVCenter, texts.value(i));
            else
                painter->drawText(QRectF(bar.right() + gap, y, textWidth, row), Qt::AlignLeft | Qt::AlignVCenter,
                                  texts.value(i));
        }
        painter->setPen(QPen(Qt::black, 2 * hair));
        painter->drawLine(QPointF(zero, top), QPointF(zero, bottom));
        painter->restore();
    }
};

// Draws the pictures of the document through their painters.
class PictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    PictureObject(QObject* parent, const std::vector<ReportDocument::Painter>& painters)
        : QObject(parent), m_painters(painters)
    {
    }

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        const double dotsPerMm = doc->documentLayout()->paintDevice()->logicalDpiY() / 25.4;
        return {doc->pageSize().width() - 2 * doc->documentMargin(),
                format.doubleProperty(PictureHeight) * dotsPerMm};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        const size_t index = size_t(format.intProperty(PictureIndex));
        if (index >= m_painters.size() || !m_painters[index])
            return;
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
        m_painters[index](*painter, rect);
        painter->restore();
    }

private:
    const std::vector<ReportDocument::Painter>& m_painters;
};

} // namespace

ReportDocument::ReportDocument(QPrinter& printer) : m_printer(printer), m_cursor(&m_document)
{
    m_document.documentLayout()->setPaintDevice(&m_printer);
    m_document.setDocumentMargin(0);
    m_document.setDefaultFont(font(kSerif, 11, &m_printer));
    m_document.setPageSize(QSizeF(m_printer.pageRect(QPrinter::DevicePixel).width(), bodyHeight()));
    m_document.documentLayout()->registerHandler(kBarChartType, new BarChartObject(&m_document));
    m_document.documentLayout()->registerHandler(kPictureType, new PictureObject(&m_document, m_pictures));
}

ReportDocument::~ReportDocument() = default;

double ReportDocument::bodyHeight() const
{
    const QFontMetricsF fm(font(kSans, 8, &m_printer));
    return m_printer.pageRect(QPrinter::DevicePixel).height() - 2.5 * fm.height();
}

void ReportDocument::newBlock(const QTextBlockFormat& format, const QTextCharFormat& chars)
{
    m_lastHeading = -1;
    QTextBlockFormat block = format;
    if (m_breakBefore) {
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_breakBefore = false;
    }
    if (m_empty || m_cursor.block().length() <= 1) {
        m_cursor.setBlockFormat(block);
        m_cursor.setBlockCharFormat(chars);
        m_cursor.setCharFormat(chars);
    } else {
        m_cursor.insertBlock(block, chars);
    }
    m_empty = false;
}

void ReportDocument::title(const QString& text)
{
    m_title = text;
    QTextBlockFormat b;
    b.setAlignment(Qt::AlignHCenter);
    b.setBottomMargin(mm(3));
    newBlock(b, charFormat(kSans, 16, true));
    m_cursor.insertText(text, charFormat(kSans, 16, true));
    m_document.setMetaInformation(QTextDocument::DocumentTitle, text);
}

void ReportDocument::heading(const QString& text)
{
    QTextBlockFormat b;
    b.setTopMargin(mm(4));
    b.setBottomMargin(mm(1.5));
    b.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    newBlock(b, charFormat(kSans, 12, true));
    m_cursor.insertText(text, charFormat(kSans, 12, true));
    // A heading right after another is the other's content.
    contentPlaced(drawnTop(m_cursor.block()));
    m_lastHeading = m_cursor.block().blockNumber();
    m_pendingHeading = m_lastHeading;
    m_pendingNote = -1;
}

void ReportDocument::note(const QString& text, bool emphasised)
{
    QTextBlockFormat b;
    b.setTopMargin(mm(1.2));
    b.setBottomMargin(mm(1.2));
    const bool kept = m_lastHeading >= 0;
    newBlock(b, charFormat(kSerif, 11, emphasised));
    m_cursor.insertText(text, charFormat(kSerif, 11, emphasised));
    if (kept)
        m_pendingNote = m_cursor.block().blockNumber();
    else
        contentPlaced(drawnTop(m_cursor.block()));
}

void ReportDocument::fields(const std::vector<std::pair<QString, QString>>& rows)
{
    if (rows.empty())
        return;
    newBlock(QTextBlockFormat(), charFormat(kSerif, 11));
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(mm(0.5));
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 55),
                                  QTextLength(QTextLength::PercentageLength, 45)});
    QTextTable* table = m_cursor.insertTable(int(rows.size()), 2, tf);
    for (int r = 0; r < int(rows.size()); ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(rows[size_t(r)].first, charFormat(kSerif, 11));
        table->cellAt(r, 1).firstCursorPosition().insertText(rows[size_t(r)].second, charFormat(kSerif, 11, true));
    }
    m_cursor.movePosition(QTextCursor::End);
    contentPlaced(rowTop(table, 0));
}

namespace {

// The caption rows of a framed table: two when columns are grouped, else one.
int captionRowCount(const std::vector<ReportDocument::Column>& columns)
{
    const bool grouped = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return !c.group.isEmpty(); });
    return grouped ? 2 : 1;
}

// Fills a framed table at the cursor with the caption rows and rows
// [from, to) of a report table.
QTextTable* insertFramedTable(QTextCursor& cursor, const std::vector<ReportDocument::Column>& columns,
                              const std::vector<std::vector<QString>>& rows, size_t from, size_t to,
                              double pointSize)
{
    QTextTableFormat tf;
    tf.setBorder(1); // 0.26 mm
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Qt::black);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(mm(0.7));
    const int captionRows = captionRowCount(columns);
    // Should a single row not fit on a page, its part goes on under the
    // caption rows.
    tf.setHeaderRowCount(captionRows);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    double fixed = 0;
    int shared = 0;
    for (const auto& c : columns) {
        fixed += c.widthPercent;
        shared += c.widthPercent > 0 ? 0 : 1;
    }
    QList<QTextLength> widths;
    for (const auto& c : columns)
        widths << QTextLength(QTextLength::PercentageLength,
                              c.widthPercent > 0 ? c.widthPercent : std::max(1.0, (100 - fixed) / std::max(shared, 1)));
    tf.setColumnWidthConstraints(widths);

    const int n = int(columns.size());
    // One edit: the document is laid out once, not after every cell.
    cursor.beginEditBlock();
    QTextTable* table = cursor.insertTable(int(to - from) + captionRows, n, tf);
    auto put = [&](int r, int c, const QString& text, const QTextCharFormat& chars) {
        QTextTableCell cell = table->cellAt(r, c);
        QTextCursor at = cell.firstCursorPosition();
        QTextBlockFormat b;
        b.setAlignment(r == 0 ? Qt::AlignHCenter : columns[size_t(c)].align);
        at.setBlockFormat(b);
        at.insertText(text, chars);
    };
    QTextCharFormat captionFormat = charFormat(kSans, pointSize, true);
    for (int r = 0; r < captionRows; ++r)
        for (int c = 0; c < n; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setBackground(QColor(230, 230, 230));
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cell.setFormat(cf);
        }
    if (captionRows == 1) {
        for (int c = 0; c < n; ++c)
            put(0, c, columns[size_t(c)].caption, captionFormat);
    } else {
        // A group's caption over its run of columns, their own captions
        // below; a column of no group spans both rows.
        for (int c = 0; c < n;) {
            const QString& group = columns[size_t(c)].group;
            int end = c + 1;
            while (!group.isEmpty() && end < n && columns[size_t(end)].group == group)
                ++end;
            if (group.isEmpty()) {
                put(0, c, columns[size_t(c)].caption, captionFormat);
                table->mergeCells(0, c, 2, 1);
            } else {
                put(0, c, group, captionFormat);
                for (int k = c; k < end; ++k)
                    put(1, k, columns[size_t(k)].caption, captionFormat);
                table->mergeCells(0, c, 1, end - c);
            }
            c = end;
        }
    }
    const QTextCharFormat cellFormat = charFormat(kSans, pointSize);
    for (size_t r = from; r < to; ++r)
        for (int c = 0; c < n && c < int(rows[r].size()); ++c)
            put(int(r - from) + captionRows, c, rows[r][size_t(c)], cellFormat);
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::End);
    return table;
}

} // namespace

QTextTable* ReportDocument::insertTablePart(const std::vector<Column>& columns,
                                            const std::vector<std::vector<QString>>& rows, size_t from, size_t to,
                                            double pointSize)
{
    newBlock(QTextBlockFormat(), charFormat(kSans, pointSize));
    return insertFramedTable(m_cursor, columns, rows, from, to, pointSize);
}

void ReportDocument::table(const std::vector<Column>& columns, const std::vector<std::vector<QString>>& rows,
                           double pointSize)
{
    if (columns.empty())
        return;
    const int captionRows = captionRowCount(columns);
    const double page = m_document.pageSize().height();

    // The table's height laid out whole, without pages, on a page of this
    // document's width; laid out once, when first asked for.
    std::optional<double> whole;
    auto wholeHeight = [&] {
        if (!whole) {
            QTextDocument alone;
            alone.documentLayout()->setPaintDevice(&m_printer);
            alone.setDocumentMargin(0);
            alone.setDefaultFont(m_document.defaultFont());
            alone.setTextWidth(m_document.pageSize().width());
            QTextCursor at(&alone);
            QTextTable* t = insertFramedTable(at, columns, rows, 0, rows.size(), pointSize);
            whole = alone.documentLayout()->frameBoundingRect(t).height();
        }
        return *whole;
    };

    size_t from = 0;
    int previousPage = -1;  // the page of the part before
    while (from <= rows.size()) {
        QTextTable* part = insertTablePart(columns, rows, from, rows.size(), pointSize);
        const int count = int(rows.size() - from);
        int keep = count;
        // The part starts on the page of its heading, or on a page after
        // the part before, then holds as many rows as fit on that page.
        // Each try that moves something puts it at the top of a page, so
        // two tries settle it.
        for (int tries = 0; tries < 3; ++tries) {
            if (keepWithHeading(rowTop(part, 0)))
                continue;
            if (pageOf(rowTop(part, 0)) <= previousPage && moveToNextPage(part))
                continue;
            const int first = pageOf(rowTop(part, 0));
            int onFirst = 0;
            while (onFirst < count && pageOf(rowTop(part, captionRows + onFirst)) <= first)
                ++onFirst;
            keep = onFirst;
            if (onFirst == count)
                break;
            // What does not fit below: the table with its heading goes on
            // to the next page when it fits there whole, or when fewer than
            // kRowsTogether rows would stay here.
            const double start = m_pendingHeading >= 0
                                     ? m_document.documentLayout()
                                           ->blockBoundingRect(m_document.findBlockByNumber(m_pendingHeading))
                                           .top()
                                     : rowTop(part, 0);
            const bool fitsOnAPage = from == 0 && rowTop(part, 0) - start + wholeHeight() <= page;
            if (!((fitsOnAPage || onFirst < std::min(kRowsTogether, count)) && moveToNextPage(part)))
                break;
        }
        m_pendingHeading = m_pendingNote = -1;
        // Cut the part after the rows of its page, leaving the last part no
        // fewer than kRowsTogether rows where the table has enough to spare
        // them. A single row taller than a page is left to the layout.
        if (keep >= count || keep < 1)
            return;
        if (count - keep < kRowsTogether && count - kRowsTogether >= kRowsTogether)
            keep = count - kRowsTogether;
        part->removeRows(captionRows + keep, count - keep);
        m_cursor.movePosition(QTextCursor::End);
        previousPage = pageOf(rowTop(part, captionRows + keep - 1));
        from += size_t(keep);
    }
}

bool ReportDocument::moveToNextPage(QTextTable* table)
{
    if (m_pendingHeading >= 0) {
        const QTextBlock heading = m_document.findBlockByNumber(m_pendingHeading);
        if (opensPage(m_document.documentLayout()->blockBoundingRect(heading).top()))
            return false;
        QTextBlockFormat f;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(heading).mergeBlockFormat(f);
        return true;
    }
    if (opensPage(rowTop(table, 0)))
        return false;
    QTextTableFormat f = table->format();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    table->setFormat(f);
    return true;
}

void ReportDocument::barChart(const std::vector<Bar>& bars)
{
    QStringList labels, texts;
    QVariantList values;
    for (const Bar& b : bars) {
        labels << b.label;
        values << (std::isfinite(b.value) ? b.value : 0.0);
        texts << b.text;
    }
    QTextCharFormat object;
    object.setObjectType(kBarChartType);
    object.setProperty(ChartLabels, labels);
    object.setProperty(ChartValues, values);
    object.setProperty(ChartTexts, texts);
    insertObject(object);
}

void ReportDocument::insertObject(const QTextCharFormat& object)
{
    QTextBlockFormat b;
    b.setTopMargin(mm(1.2));
    b.setBottomMargin(mm(1.2));
    newBlock(b, charFormat(kSans, 8));
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
    contentPlaced(drawnTop(m_cursor.block()));
}

double ReportDocument::drawnTop(const QTextBlock& block) const
{
    // A line that does not fit on the rest of a page is moved to the next
    // one inside its block: the block's rectangle stays where the block
    // began, its first line (a chart is one tall line) is drawn lower.
    const double top = m_document.documentLayout()->blockBoundingRect(block).top();
    const QTextLayout* lines = block.layout();
    return lines && lines->lineCount() > 0 ? top + lines->lineAt(0).y() : top;
}

double ReportDocument::rowTop(QTextTable* table, int row) const
{
    return drawnTop(table->cellAt(row, 0).firstCursorPosition().block());
}

int ReportDocument::pageOf(double y) const
{
    return int(std::floor(y / m_document.pageSize().height()));
}

bool ReportDocument::opensPage(double top) const
{
    const double page = m_document.pageSize().height();
    return top - std::floor(top / page) * page < 1;
}

bool ReportDocument::keepWithHeading(double top)
{
    if (m_pendingHeading < 0)
        return false;
    const QTextBlock heading = m_document.findBlockByNumber(m_pendingHeading);
    const int headingPage = pageOf(drawnTop(heading));
    bool apart = pageOf(top) > headingPage;
    if (m_pendingNote >= 0)
        apart = apart || pageOf(drawnTop(m_document.findBlockByNumber(m_pendingNote))) > headingPage;
    if (!apart || opensPage(m_document.documentLayout()->blockBoundingRect(heading).top()))
        return false;
    // What follows went on to the next page: so does the heading.
    QTextBlockFormat f;
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(heading).mergeBlockFormat(f);
    return true;
}

void ReportDocument::contentPlaced(double top)
{
    keepWithHeading(top);
    m_pendingHeading = m_pendingNote = -1;
}

void ReportDocument::picture(double heightMm, Painter draw)
{
    QTextCharFormat object;
    object.setObjectType(kPictureType);
    object.setProperty(PictureIndex, int(m_pictures.size()));
    object.setProperty(PictureHeight, heightMm);
    m_pictures.push_back(std::move(draw));
    insertObject(object);
}

void ReportDocument::pageBreak()
{
    m_breakBefore = !m_empty;
}

int ReportDocument::pageCount()
{
    return m_document.pageCount();
}

void ReportDocument::print()
{
    QPainter painter;
    if (!painter.begin(&m_printer))
        throw Error(OperatorText{"Не удалось начать печать отчета \"" + m_title.toStdString() + "\"."});
    const QRectF page(QPointF(0, 0), m_printer.pageRect(QPrinter::DevicePixel).size());
    const double body = m_document.pageSize().height();
    const int pages = pageCount();
    const QFont footFont = font(kSans, 8, &m_printer);
    const QFontMetricsF fm(footFont);
    QAbstractTextDocumentLayout* layout = m_document.documentLayout();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !m_printer.newPage())
            throw Error(OperatorText{"Не удалось начать новую страницу отчета \"" + m_title.toStdString() + "\"."});
        painter.save();
        painter.setClipRect(QRectF(0, 0, page.width(), body));
        painter.translate(0, -i * body);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws every line and table row that touches the clip,
        // and the PDF keeps the text of what the painter clips away: a line
        // that starts exactly at the foot of this page (the first of the
        // next) or ends exactly at its top (the last of the previous one)
        // would reach this page as hidden text. The clip stops short of
        // both edges by a hair, well below a line's height.
        const double hair = 0.5;
        context.clip = QRectF(0, i * body + hair, page.width(), body - 2 * hair);
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context);
        painter.restore();

        painter.setFont(footFont);
        painter.setPen(QPen(Qt::black, std::max(1.0, fm.height() / 40)));
        const double y = page.height() - 1.5 * fm.height();
        painter.drawLine(QPointF(0, y), QPointF(page.width(), y));
        const QString number = QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages);
        const QRectF foot(0, y + 0.3 * fm.height(), page.width(), fm.height());
        painter.drawText(foot, Qt::AlignRight | Qt::AlignTop, number);
        painter.drawText(foot.adjusted(0, 0, -fm.horizontalAdvance(number) - fm.height(), 0),
                         Qt::AlignLeft | Qt::AlignTop,
                         fm.elidedText(m_title, Qt::ElideRight, page.width() - fm.horizontalAdvance(number) - fm.height()));
    }
    painter.end();
}

} // namespace plat

#include "ReportDocument.moc"
