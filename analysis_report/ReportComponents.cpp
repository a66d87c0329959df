/*
 * Builds a report band by band and hands it to plat::ReportDocument. Items register with their
 * band on construction, bands with their report, and each leaves its owner's list when destroyed.
 * TQuickRep::print sorts the items by kind and band type through itemsOf: labels become the title
 * and prompt-value fields, title-band charts become pictures, and detail fields become table
 * columns paired in order with the column captions, filled by walking the data set.
 * TQRCompositeReport::print refills its list through OnAddReports and lays every listed report
 * into one document before drawing it.
 */
#include "ReportComponents.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "platform/dbase/Database.h"
#include "platform/print/ReportDocument.h"

namespace {

// Charts are laid out at 192 dots an inch; the scene takes a font's
// points at 96 dots an inch.
constexpr double kChartDpi = 192.0;
// About 7.56 dots per millimetre.
constexpr double kChartDotsPerMm = kChartDpi / 25.4;

// Point size of the sections' tables.
constexpr double kTablePoints = 8;

} // namespace

TQRPrintable::TQRPrintable(TQRBand* band, const QString& name) : QObject(band), m_band(band)
{
    setObjectName(name);
    band->m_items.append(this);
}

TQRPrintable::~TQRPrintable()
{
    m_band->m_items.removeOne(this);
}

// ---------------------------------------------------------------------------

TQRLabel::TQRLabel(TQRBand* band, const QString& name, Role role, const QString& caption, const QString& prompt)
    : TQRPrintable(band, name), m_role(role), m_caption(caption), m_prompt(prompt)
{
}

// ---------------------------------------------------------------------------

TQRDBText::TQRDBText(TQRBand* band, const QString& name, plat::DbQuery* dataSet, const QString& dataField,
                     double widthPercent, Qt::Alignment alignment)
    : TQRPrintable(band, name), m_dataSet(dataSet), m_dataField(dataField), m_width(widthPercent),
      m_alignment(alignment)
{
}

QString TQRDBText::text() const
{
    if (!m_dataSet || m_dataSet->eof())
        return QString();
    return QString::fromStdString(m_dataSet->fieldByName(m_dataField.toStdString()).asString());
}

// ---------------------------------------------------------------------------

TQRChart::TQRChart(TQRBand* band, const QString& name, double heightMm)
    : TQRPrintable(band, name), m_scene(new QGraphicsScene(this)), m_chart(new QChart), m_height(heightMm)
{
    m_scene->addItem(m_chart); // the scene owns the chart
}

TQRChart::~TQRChart() = default;

QFont TQRChart::font(const QString& family, double points)
{
    QFont font(family);
    // The chart is laid out at twice the scene's 96 dpi, so the size is doubled: 7 points become
    // 14, which prints at 7 after the chart is scaled onto the page.
    font.setPointSizeF(points * kChartDpi / 96.0);
    return font;
}

void TQRChart::paint(QPainter& painter, const QRectF& rect)
{
    const double dotsPerMm = painter.device()->logicalDpiX() / 25.4;
    // The target rectangle is converted to millimetres, then to chart dots: 4724 device units at
    // 600 dpi are about 200 mm, which gives about 1512 dots.
    const QRectF source(0, 0, rect.width() / dotsPerMm * kChartDotsPerMm, rect.height() / dotsPerMm * kChartDotsPerMm);
    m_chart->setGeometry(source);
    // Lays the chart out at its new geometry now, so the render below draws it at this size.
    if (m_chart->layout())
        m_chart->layout()->activate();
    m_scene->setSceneRect(source);
    // Source and target have the same proportions in millimetres, so this only scales.
    m_scene->render(&painter, rect, source, Qt::IgnoreAspectRatio);
}

// ---------------------------------------------------------------------------

TQRBand::TQRBand(TQuickRep* report, const QString& name, BandType type)
    : QObject(report), m_report(report), m_type(type)
{
    setObjectName(name);
    report->m_bands.append(this);
}

// A band or item leaves its owner's list when it goes; an owner deletes
// what it holds while its list is still there.
TQRBand::~TQRBand()
{
    // A copy is iterated because each deleted item removes itself from m_items.
    const QList<TQRPrintable*> items = m_items;
    qDeleteAll(items);
    m_report->m_bands.removeOne(this);
}

// ---------------------------------------------------------------------------

TQuickRep::TQuickRep(QObject* owner, const QString& name, plat::DbQuery* dataSet) : QObject(owner), m_dataSet(dataSet)
{
    setObjectName(name);
}

TQuickRep::~TQuickRep()
{
    const QList<TQRBand*> bands = m_bands;
    qDeleteAll(bands);
}

// Items of the given kind from bands of the given types, in band order and then item order.
template <class Item>
QList<Item*> TQuickRep::itemsOf(std::initializer_list<TQRBand::BandType> types) const
{
    QList<Item*> found;
    for (TQRBand* band : m_bands)
        if (std::find(types.begin(), types.end(), band->bandType()) != types.end())
            for (TQRPrintable* item : band->items())
                if (auto* wanted = dynamic_cast<Item*>(item))
                    found.append(wanted);
    return found;
}

void TQuickRep::print(plat::ReportDocument& doc)
{
    doc.pageBreak();

    // The title bands' texts: the heading, then each prompt with its values.
    std::vector<std::pair<QString, QString>> values;
    for (TQRLabel* label : itemsOf<TQRLabel>({TQRBand::Title, TQRBand::Detail})) {
        if (label->role() == TQRLabel::Heading) {
            doc.title(label->caption());
        } else if (label->role() == TQRLabel::Value) {
            // A prompt keeps the place of its first value: prompts A, B, A give two lines, A then
            // B, with A's two captions joined by a space.
            auto same = std::find_if(values.begin(), values.end(),
                                     [&](const auto& v) { return v.first == label->prompt(); });
            if (same == values.end())
                values.emplace_back(label->prompt(), label->caption());
            else
                same->second += ' ' + label->caption();
        }
    }
    doc.fields(values);

    for (TQRChart* chart : itemsOf<TQRChart>({TQRBand::Title}))
        doc.picture(chart->height(), [chart](QPainter& painter, const QRectF& rect) { chart->paint(painter, rect); });

    // A report without detail fields, such as the title page, adds no table.
    const QList<TQRDBText*> fields = itemsOf<TQRDBText>({TQRBand::Detail});
    if (fields.isEmpty())
        return;
    // Labels with other roles in these bands are skipped by the search below.
    const QList<TQRLabel*> captions = itemsOf<TQRLabel>({TQRBand::Title, TQRBand::ColumnHeader});
    // One column per field, under the column captions in their order.
    std::vector<plat::ReportDocument::Column> columns;
    qsizetype next = 0;
    for (TQRDBText* field : fields) {
        plat::ReportDocument::Column column;
        column.widthPercent = field->widthPercent();
        column.align = field->alignment();
        // The n-th field takes the n-th column caption; fields beyond the last caption get an
        // empty caption and group.
        while (next < captions.size() && captions[next]->role() != TQRLabel::ColumnCaption)
            ++next;
        if (next < captions.size()) {
            column.caption = captions[next]->caption();
            column.group = captions[next]->prompt();
            ++next;
        }
        columns.push_back(column);
    }
    std::vector<std::vector<QString>> rows;
    // With no data set the table has its captions and no rows.
    if (m_dataSet)
        for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next()) {
            rows.emplace_back();
            for (TQRDBText* field : fields)
                rows.back().push_back(field->text());
        }
    doc.table(columns, rows, kTablePoints);
}

// ---------------------------------------------------------------------------

TQRCompositeReport::TQRCompositeReport(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
}

void TQRCompositeReport::prepare()
{
    // Cleared first, so that repeated prints do not add up; a report may be listed twice, as the
    // title page is.
    m_reports.clear();
    if (OnAddReports)
        OnAddReports(this);
}

int TQRCompositeReport::print(QPrinter& printer)
{
    prepare();
    plat::ReportDocument doc(printer);
    for (TQuickRep* report : m_reports)
        report->print(doc);
    const int pages = doc.pageCount();
    doc.print();
    return pages;
}
