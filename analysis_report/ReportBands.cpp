/*
 * Prints database-driven reports on a QPrinter, with every position given in millimetres. A
 * TQuickRep holds bands in creation order, and each band holds printable items placed relative to
 * the band's top-left corner. TQuickRep::print places the title and column header bands once, then
 * the detail bands once per data-set row, starting a new page when a detail band would pass the
 * bottom margin. A band's printed height is its designed height plus the largest growth any
 * word-wrapped label needs. One TQRPrintJob carries the painter and the page count across all
 * reports of a TQRCompositeReport.
 */
#include "ReportBands.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/dbase/Database.h"

namespace {

// Charts are laid out at 192 dots an inch; the scene takes a font's
// points at 96 dots an inch.
constexpr double kChartDpi = 192.0;
// That is about 7.56 chart dots per millimetre.
constexpr double kChartDotsPerMm = kChartDpi / 25.4;

// Where a printer's output goes, for messages.
std::string outputText(const QPrinter* printer)
{
    // An empty output file name means the job goes to the named printer.
    const QString target = printer->outputFileName().isEmpty() ? "на принтер \"" + printer->printerName() + "\""
                                                               : "в файл \"" + printer->outputFileName() + "\"";
    return target.toStdString();
}

int textFlags(Qt::Alignment alignment, bool wordWrap)
{
    return int(alignment) | (wordWrap ? int(Qt::TextWordWrap) : 0);
}

} // namespace

QRectF TQRCanvas::toDevice(const QRectF& mm) const
{
    // One scale serves both axes. For example, at 600 dpi a width of 10 mm becomes about 236 dots.
    return QRectF(mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm);
}

// ---------------------------------------------------------------------------

TQRPrintable::TQRPrintable(TQRBand* band, const QString& name, const QRectF& rectMm)
    : QObject(band), m_band(band), m_rect(rectMm)
{
    setObjectName(name);
    // Only items in the band's list are printed; the destructor takes the item out of the list
    // again.
    band->m_items.append(this);
}

TQRPrintable::~TQRPrintable()
{
    m_band->m_items.removeOne(this);
}

double TQRPrintable::neededBottom(const TQRCanvas&) const
{
    // Items of fixed height never make their band grow.
    return m_rect.bottom();
}

// ---------------------------------------------------------------------------

TQRLabel::TQRLabel(TQRBand* band, const QString& name, const QRectF& rectMm, const QString& caption,
                   const QFont& font, Qt::Alignment alignment, bool wordWrap)
    : TQRPrintable(band, name, rectMm), m_caption(caption), m_font(font), m_alignment(alignment), m_wordWrap(wordWrap)
{
}

double TQRLabel::neededBottom(const TQRCanvas& canvas) const
{
    if (!m_wordWrap)
        return m_rect.bottom();
    QFontMetricsF metrics(m_font, canvas.painter->device());
    // The text is measured in a column as wide as the label and of almost unlimited height, then
    // converted back to millimetres. For example, three lines of 5 mm in a 4 mm label need 15 mm,
    // so the label asks for 11 mm more.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, m_rect.width() * canvas.dotsPerMm, 1e9),
                                               textFlags(m_alignment, true), text());
    return m_rect.top() + std::max(m_rect.height(), bounds.height() / canvas.dotsPerMm);
}

void TQRLabel::print(const TQRCanvas& canvas, const QPointF& origin, double grow)
{
    QRectF mm = m_rect.translated(origin);
    // Every label takes the band's full growth, whether or not its own text wraps.
    mm.setHeight(mm.height() + grow);
    canvas.painter->setFont(m_font);
    canvas.painter->setPen(Qt::black);
    canvas.painter->drawText(canvas.toDevice(mm), textFlags(m_alignment, m_wordWrap), text());
}

// ---------------------------------------------------------------------------

TQRDBText::TQRDBText(TQRBand* band, const QString& name, const QRectF& rectMm, plat::DbQuery* dataSet,
                     const QString& dataField, const QFont& font, Qt::Alignment alignment, bool wordWrap)
    : TQRLabel(band, name, rectMm, QString(), font, alignment, wordWrap), m_dataSet(dataSet), m_dataField(dataField)
{
}

QString TQRDBText::text() const
{
    // A missing data set, or one past its last row, prints empty text.
    if (!m_dataSet || m_dataSet->eof())
        return QString();
    // Reads the current row, which TQuickRep::print moves forward; the field is looked up by name
    // at every print.
    return QString::fromStdString(m_dataSet->fieldByName(m_dataField.toStdString()).asString());
}

// ---------------------------------------------------------------------------

TQRShape::TQRShape(TQRBand* band, const QString& name, Shape shape, const QRectF& rectMm, bool stretch,
                   double penWidthMm)
    : TQRPrintable(band, name, rectMm), m_shape(shape), m_stretch(stretch), m_penWidth(penWidthMm)
{
}

void TQRShape::print(const TQRCanvas& canvas, const QPointF& origin, double grow)
{
    QRectF mm = m_rect.translated(origin);
    // A shape that does not stretch keeps its designed height, so a rectangle does not follow
    // taller text beside it.
    if (m_stretch)
        mm.setHeight(mm.height() + grow);
    const QRectF r = canvas.toDevice(mm);
    QPen pen(Qt::black);
    // The pen width is given in millimetres and scaled like the geometry.
    pen.setWidthF(m_penWidth * canvas.dotsPerMm);
    canvas.painter->setPen(pen);
    canvas.painter->setBrush(Qt::NoBrush);
    switch (m_shape) {
    case Rectangle:
        canvas.painter->drawRect(r);
        break;
    case HorizontalLine:
        // A horizontal line uses only the top edge and a vertical line only the left edge of the
        // rectangle.
        canvas.painter->drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
        break;
    case VerticalLine:
        canvas.painter->drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
        break;
    }
}

// ---------------------------------------------------------------------------

TQRChart::TQRChart(TQRBand* band, const QString& name, const QRectF& rectMm)
    : TQRPrintable(band, name, rectMm), m_scene(new QGraphicsScene(this)), m_chart(new QChart)
{
    m_scene->addItem(m_chart); // the scene owns the chart
}

TQRChart::~TQRChart() = default;

QFont TQRChart::font(const QString& family, double points)
{
    QFont font(family);
    // For example, 10 points become 20, because the scene counts 96 dots an inch while the chart
    // is laid out at 192.
    font.setPointSizeF(points * kChartDpi / 96.0);
    return font;
}

void TQRChart::print(const TQRCanvas& canvas, const QPointF& origin, double)
{
    // The chart is laid out in its own 192-dpi space, sized from the item's millimetres, then
    // scaled into the device rectangle; a width of 100 mm gives about 756 source dots. The band's
    // growth is ignored.
    const QRectF source(0, 0, m_rect.width() * kChartDotsPerMm, m_rect.height() * kChartDotsPerMm);
    m_chart->setGeometry(source);
    // Activating the layout applies the new geometry before rendering, instead of at a later pass
    // of the event loop.
    if (m_chart->layout())
        m_chart->layout()->activate();
    m_scene->setSceneRect(source);
    m_scene->render(canvas.painter, canvas.toDevice(m_rect.translated(origin)), source, Qt::IgnoreAspectRatio);
}

// ---------------------------------------------------------------------------

TQRBand::TQRBand(TQuickRep* report, const QString& name, BandType type, double heightMm, bool forceNewPage)
    : QObject(report), m_report(report), m_type(type), m_height(heightMm), m_forceNewPage(forceNewPage)
{
    setObjectName(name);
    report->m_bands.append(this);
}

// A band or item leaves its owner's list when it goes; an owner deletes
// what it holds while its list is still there.
TQRBand::~TQRBand()
{
    // The list is copied first because each item removes itself from m_items as it is deleted;
    // qDeleteAll walks the copy.
    const QList<TQRPrintable*> items = m_items;
    qDeleteAll(items);
    m_report->m_bands.removeOne(this);
}

double TQRBand::printHeight(const TQRCanvas& canvas) const
{
    double grow = 0;
    for (const TQRPrintable* item : m_items)
        grow = std::max(grow, item->neededBottom(canvas) - item->rect().bottom());
    return m_height + grow;
}

void TQRBand::print(const TQRCanvas& canvas, const QPointF& origin, double height)
{
    for (TQRPrintable* item : m_items)
        item->print(canvas, origin, height - m_height);
}

// ---------------------------------------------------------------------------

TQRPrintJob::TQRPrintJob(QPrinter* printer) : m_printer(printer), m_painter(new QPainter) {}

TQRPrintJob::~TQRPrintJob()
{
    // A job abandoned through an exception still ends its painter here; only finish checks whether
    // ending succeeded.
    if (m_painter->isActive())
        m_painter->end();
    delete m_painter;
}

void TQRPrintJob::newPage(const QPageSize& size)
{
    // The first page sets full-page mode, portrait orientation and the page size, then starts the
    // painter; the canvas scale is known only from this point on.
    if (m_pages == 0) {
        m_printer->setFullPage(true);
        m_printer->setPageOrientation(QPageLayout::Portrait);
        m_printer->setPageSize(size);
        if (!m_painter->begin(m_printer))
            throw plat::Error("Не удалось начать вывод отчета " + outputText(m_printer)
                              + ". Проверьте, что принтер установлен и доступен, а папка открыта для записи.");
        m_canvas.painter = m_painter;
        // The horizontal logical DPI serves both axes.
        m_canvas.dotsPerMm = m_printer->logicalDpiX() / 25.4;
    } else {
        // Later pages change the page size only when it differs, so reports with different page
        // sizes can share one job.
        if (!m_printer->pageLayout().pageSize().isEquivalentTo(size))
            m_printer->setPageSize(size);
        if (!m_printer->newPage())
            throw plat::Error("Не удалось вывести следующую страницу отчета " + outputText(m_printer) + ".");
    }
    ++m_pages;
}

void TQRPrintJob::finish()
{
    // Ending the painter means no further page can follow. A printer left in its error state also
    // fails the job, even when the painter ended without error.
    if ((m_painter->isActive() && !m_painter->end()) || m_printer->printerState() == QPrinter::Error)
        throw plat::Error("Не удалось завершить вывод отчета " + outputText(m_printer) + ".");
}

// ---------------------------------------------------------------------------

TQuickRep::TQuickRep(QObject* owner, const QString& name, plat::DbQuery* dataSet, const QFont& font,
                     double marginMm, QPageSize page)
    : QObject(owner), m_dataSet(dataSet), m_font(font), m_margin(marginMm), m_page(std::move(page))
{
    setObjectName(name);
}

TQuickRep::~TQuickRep()
{
    const QList<TQRBand*> bands = m_bands;
    qDeleteAll(bands);
}

double TQuickRep::usableWidth() const
{
    // For example, a 210 mm page with 10 mm margins gives 190 mm.
    return m_page.size(QPageSize::Millimeter).width() - 2 * m_margin;
}

void TQuickRep::print(TQRPrintJob& job)
{
    // An empty data set prints nothing unless m_printIfEmpty is set. Then only the title and
    // column header bands print, because the row loop runs zero times.
    bool hasRows = false;
    if (m_dataSet) {
        m_dataSet->first();
        hasRows = !m_dataSet->eof();
        if (!hasRows && !m_printIfEmpty)
            return;
    }
    // This is the lowest y a detail band may reach. Title and column header bands are not checked
    // against it.
    const double bottom = m_page.size(QPageSize::Millimeter).height() - m_margin;
    double y = m_margin;
    bool pageUsed = false;
    // Each report starts on a fresh page of its own size, even inside a composite job.
    auto startPage = [&] {
        job.newPage(m_page);
        y = m_margin;
        pageUsed = false;
    };
    auto place = [&](TQRBand* band) {
        const double height = band->printHeight(job.canvas());
        band->print(job.canvas(), QPointF(m_margin, y), height);
        y += height;
        pageUsed = true;
    };
    auto placeAll = [&](TQRBand::BandType type) {
        for (TQRBand* band : m_bands)
            if (band->bandType() == type) {
                // A forced break happens only on a page that already holds a band.
                if (band->forceNewPage() && pageUsed)
                    startPage();
                place(band);
            }
    };
    // A detail band that does not fit goes to a new page under a new
    // column header (a page always takes at least one detail band).
    auto placeDetails = [&] {
        for (TQRBand* band : m_bands) {
            if (band->bandType() != TQRBand::Detail)
                continue;
            // For example, with a bottom of 287 mm, y at 280 and a 10 mm band, the band moves to a
            // new page below a repeated column header.
            const bool tooLow = y + band->printHeight(job.canvas()) > bottom;
            if ((band->forceNewPage() || tooLow) && pageUsed) {
                startPage();
                placeAll(TQRBand::ColumnHeader);
            }
            place(band);
        }
    };

    startPage();
    placeAll(TQRBand::Title);
    placeAll(TQRBand::ColumnHeader);
    if (m_dataSet) {
        // The detail bands are placed once per row, in band order; the row cursor here is what
        // TQRDBText reads.
        for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next())
            placeDetails();
    } else {
        // Without a data set the detail bands print exactly once.
        placeDetails();
    }
}

// ---------------------------------------------------------------------------

TQRCompositeReport::TQRCompositeReport(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
}

void TQRCompositeReport::prepare()
{
    // The list is rebuilt on every print, so OnAddReports decides each time which reports go into
    // the job.
    m_reports.clear();
    if (OnAddReports)
        OnAddReports(this);
}

int TQRCompositeReport::print(QPrinter* printer)
{
    prepare();
    TQRPrintJob job(printer);
    // Reports print in the order OnAddReports added them, and the page count runs on from one
    // report to the next.
    for (TQuickRep* report : m_reports)
        report->print(job);
    job.finish();
    // The result is the number of pages started across all reports.
    return job.pageCount();
}
