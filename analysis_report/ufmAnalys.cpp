#include "ufmAnalys.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const char* kAxisTitle = "отклонение от адекватного в %";

QFont arial(double points)
{
    QFont font("Arial");
    font.setPointSizeF(points);
    return font;
}

// The five framed columns of a section, from the left edge of the band.
struct Columns {
    double x[6]; // left edges of №, title, value, deficiency, excess; then the right edge

    explicit Columns(double width)
    {
        x[0] = 0;
        x[1] = 10;
        x[2] = width - 90;
        x[3] = width - 60;
        x[4] = width - 30;
        x[5] = width;
    }
    QRectF cell(int column, double top, double height, double inset = 0) const
    {
        return QRectF(x[column] + inset, top + inset, x[column + 1] - x[column] - 2 * inset, height - 2 * inset);
    }
};

// The six column captions in their frame, height 12 mm from top.
void addColumnCaptions(TQRBand* band, double top, double width)
{
    const Columns c(width);
    const QFont font = arial(8);
    const double h = 12, half = 6;
    new TQRShape(band, "CaptionFrame", TQRShape::Rectangle, QRectF(0, top, width, h));
    for (int i = 1; i <= 3; ++i)
        new TQRShape(band, QString("CaptionLine%1").arg(i), TQRShape::VerticalLine, QRectF(c.x[i], top, 0, h));
    new TQRShape(band, "CaptionRiskLine", TQRShape::HorizontalLine, QRectF(c.x[3], top + half, c.x[5] - c.x[3], 0));
    new TQRShape(band, "CaptionLine4", TQRShape::VerticalLine, QRectF(c.x[4], top + half, 0, half));
    new TQRLabel(band, "CaptionIndex", c.cell(0, top, h, 0.5), "№", font, Qt::AlignCenter);
    new TQRLabel(band, "CaptionTitle", c.cell(1, top, h, 0.5), "Диетический фактор", font, Qt::AlignCenter);
    new TQRLabel(band, "CaptionValue", c.cell(2, top, h, 0.5), "% адекватности*", font, Qt::AlignCenter, true);
    new TQRLabel(band, "CaptionRisk", QRectF(c.x[3], top, c.x[5] - c.x[3], half), "Риск", font, Qt::AlignCenter);
    new TQRLabel(band, "CaptionDeficiency", c.cell(3, top + half, half, 0.3), "Недостатка", font, Qt::AlignCenter);
    new TQRLabel(band, "CaptionExcess", c.cell(4, top + half, half, 0.3), "Избытка", font, Qt::AlignCenter);
}

// One framed line per row of the data set: the five columns of the work
// table; the title wraps and the line grows with it.
void addDetailFields(TQRBand* band, plat::DbQuery* dataSet, double width)
{
    const Columns c(width);
    const QFont font = arial(8);
    const double h = band->height();
    new TQRShape(band, "RowFrame", TQRShape::Rectangle, QRectF(0, 0, width, h), true);
    for (int i = 1; i <= 4; ++i)
        new TQRShape(band, QString("RowLine%1").arg(i), TQRShape::VerticalLine, QRectF(c.x[i], 0, 0, h), true);
    const struct {
        const char* field;
        Qt::Alignment alignment;
        bool wordWrap;
    } fields[] = {
        {"R_INDEX", Qt::AlignCenter, false},
        {"R_TITLE", Qt::AlignLeft | Qt::AlignVCenter, true},
        {"R_VALUE", Qt::AlignCenter, false},
        {"R_RISK_NED", Qt::AlignCenter, false},
        {"R_RISK_IZB", Qt::AlignCenter, false},
    };
    for (int i = 0; i < 5; ++i)
        new TQRDBText(band, QString("Field_") + fields[i].field, c.cell(i, 0, h, 0.6), dataSet, fields[i].field, font,
                      fields[i].alignment, fields[i].wordWrap);
}

// The settings both charts share: no title, white background, the bars
// of one series each in its own colour with its label in the legend, the
// bottom axis labelled with the X values, the left axis in per cent, and
// a zero line across the middle.
QStackedBarSeries* setupChart(QChart* chart, const QString& seriesName)
{
    chart->setTitle(QString());
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));

    auto* series = new QStackedBarSeries;
    series->setObjectName(seriesName);
    series->setName("MainFactorSeries");
    series->setLabelsVisible(false);
    series->setBarWidth(0.7);
    chart->addSeries(series);

    const QFont axisFont = TQRChart::font("Arial", 7);
    auto* bottom = new QBarCategoryAxis;
    bottom->setLabelsFont(TQRChart::font("Arial", 6));
    chart->addAxis(bottom, Qt::AlignBottom);
    series->attachAxis(bottom);

    auto* left = new QValueAxis;
    left->setTitleText(kAxisTitle);
    left->setTitleFont(axisFont);
    left->setLabelsFont(axisFont);
    left->setLabelFormat("%.0f");
    left->setTickType(QValueAxis::TicksDynamic);
    left->setTickAnchor(0);
    left->setTickInterval(1);
    left->setRange(0, 0);
    chart->addAxis(left, Qt::AlignLeft);
    series->attachAxis(left);

    // The zero line, wider than any number of bars; the plot area clips it.
    auto* zero = new QLineSeries;
    zero->setObjectName("ZeroLine");
    zero->append(-1, 0);
    zero->append(1000, 0);
    QPen pen(Qt::black);
    pen.setWidthF(2);
    zero->setPen(pen);
    chart->addSeries(zero);
    zero->attachAxis(bottom);
    zero->attachAxis(left);

    QLegend* legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignRight);
    legend->setMarkerShape(QLegend::MarkerShapeRectangle);
    legend->setFont(TQRChart::font("Arial", 6.5));
    legend->setBackgroundVisible(false);
    legend->setShowToolTips(false);
    for (QLegendMarker* marker : legend->markers(zero))
        marker->setVisible(false);
    return series;
}

QBarCategoryAxis* categoryAxis(QAbstractBarSeries* series)
{
    for (QAbstractAxis* axis : series->attachedAxes())
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            return categories;
    return nullptr;
}

QValueAxis* valueAxis(const QChart* chart)
{
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (auto* values = qobject_cast<QValueAxis*>(axis))
            return values;
    return nullptr;
}

// The bars' colours in turn, distinct from each other and from white.
const QColor kBarColors[] = {
    QColor(0xd6, 0x27, 0x28), QColor(0x1f, 0x77, 0xb4), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
    QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
    QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf), QColor(0x39, 0x3b, 0x79), QColor(0x63, 0x79, 0x39),
};

// A step for the axis labels of 1, 2 or 5 times a power of ten, no less
// than 1, giving at most ten steps over the range.
double labelStep(double range)
{
    for (double power = 1;; power *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (range / (step * power) <= 10)
                return step * power;
}

} // namespace

TAnalysForm::TAnalysForm()
{
    setObjectName("AnalysForm");
    setWindowTitle("Анализ результатов");

    // Nutrient section: A4, margins 12.7 mm, Arial.
    QRChemElemAnalys = new TQuickRep(this, "QRChemElemAnalys", &ADOQuery1, arial(8), 12.7);
    const double chemWidth = QRChemElemAnalys->usableWidth();
    QRBand2 = new TQRBand(QRChemElemAnalys, "QRBand2", TQRBand::Title, 128);
    QRChart1 = new TQRChart(QRBand2, "QRChart1", QRectF(0, 0, chemWidth, 124));
    QRDBChart1 = QRChart1->chart();
    QRDBChart1->setObjectName("QRDBChart1");
    Series1 = setupChart(QRDBChart1, "Series1");
    QRBand3 = new TQRBand(QRChemElemAnalys, "QRBand3", TQRBand::ColumnHeader, 12);
    addColumnCaptions(QRBand3, 0, chemWidth);
    QRBand1 = new TQRBand(QRChemElemAnalys, "QRBand1", TQRBand::Detail, 5.5);
    addDetailFields(QRBand1, &ADOQuery1, chemWidth);

    // Food-group section: A4, margins 10 mm.
    QRGroupAnalys = new TQuickRep(this, "QRGroupAnalys", &ADOQuery2, arial(8), 10);
    const double groupWidth = QRGroupAnalys->usableWidth();
    QRBand6 = new TQRBand(QRGroupAnalys, "QRBand6", TQRBand::Title, 124);
    QRChart_Groups = new TQRChart(QRBand6, "QRChart_Groups", QRectF(0, 0, groupWidth, 108));
    QRDBChart2 = QRChart_Groups->chart();
    QRDBChart2->setObjectName("QRDBChart2");
    BarSeries1 = setupChart(QRDBChart2, "BarSeries1");
    addColumnCaptions(QRBand6, 112, groupWidth);
    QRBand4 = new TQRBand(QRGroupAnalys, "QRBand4", TQRBand::Detail, 5.5);
    addDetailFields(QRBand4, &ADOQuery2, groupWidth);

    // Title page: A4, margins 10 mm; its band starts a new page.
    QRTitle = new TQuickRep(this, "QRTitle", nullptr, arial(10), 10);
    const double titleWidth = QRTitle->usableWidth();
    QRBand5 = new TQRBand(QRTitle, "QRBand5", TQRBand::Detail, 34, true);
    const QFont text = arial(10);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    new TQRLabel(QRBand5, "QRLabelTitle", QRectF(0, 0, 100, 10), "Анализ результатов", arial(16), left);
    new TQRLabel(QRBand5, "QRLabelDate", QRectF(titleWidth - 92, 2, 48, 6), "Дата проведения опроса:", text, left);
    QRDate = new TQRLabel(QRBand5, "QRDate", QRectF(titleWidth - 44, 2, 22, 6), "Дата", text, left);
    QRTime = new TQRLabel(QRBand5, "QRTime", QRectF(titleWidth - 22, 2, 22, 6), "Время", text, left);
    new TQRLabel(QRBand5, "QRLabelNumber", QRectF(0, 13, 48, 6), "Номер истории болезни:", text, left);
    QRNumber = new TQRLabel(QRBand5, "QRNumber", QRectF(48, 13, 30, 6), "0", text, right);
    new TQRLabel(QRBand5, "QRLabelFIO", QRectF(0, 19, 48, 6), "ФИО:", text, left);
    QRFIO = new TQRLabel(QRBand5, "QRFIO", QRectF(48, 19, titleWidth - 48, 6), "ФИО", text, left);
    new TQRLabel(QRBand5, "QRLabelBirthdate", QRectF(0, 25, 48, 6), "Дата рождения:", text, left);
    QRBirthdate = new TQRLabel(QRBand5, "QRBirthdate", QRectF(48, 25, 30, 6), "dd/mm/yy", text, right);
    new TQRShape(QRBand5, "QRShapeLine", TQRShape::HorizontalLine, QRectF(0, 32, titleWidth, 0), false, 0.4);

    QRReport = new TQRCompositeReport(this, "QRReport");
    QRReport->OnAddReports = [this](QObject* sender) { QRReportAddReports(sender); };
}

TAnalysForm::~TAnalysForm() = default;

void TAnalysForm::QRReportAddReports(QObject*)
{
    QRReport->reports().append(QRTitle);
    QRReport->reports().append(QRChemElemAnalys);
    QRReport->reports().append(QRTitle);
    QRReport->reports().append(QRGroupAnalys);
}

// ---------------------------------------------------------------------------

void SNAddBar(QStackedBarSeries* series, int x, double y, const QString& label)
{
    // Each bar is a set of its own (its colour, its legend entry) that is
    // 0 at every X before its own.
    auto* set = new QBarSet(label);
    for (int i = 1; i < x; ++i)
        set->append(0);
    set->append(y);
    set->setPen(Qt::NoPen);
    set->setColor(kBarColors[(x - 1) % std::size(kBarColors)]);
    series->append(set);
    if (QBarCategoryAxis* axis = categoryAxis(series)) {
        const QString category = QString::number(x);
        if (!axis->categories().contains(category))
            axis->append(category);
    }
}

std::vector<SNBar> SNBars(const QAbstractBarSeries* series)
{
    std::vector<SNBar> bars;
    for (const QBarSet* set : series->barSets())
        if (set->count() > 0)
            bars.push_back(SNBar{static_cast<int>(set->count()), set->at(set->count() - 1), set->label()});
    std::sort(bars.begin(), bars.end(), [](const SNBar& a, const SNBar& b) { return a.x < b.x; });
    return bars;
}

void SNSetSymmetricRange(QChart* chart, const QAbstractBarSeries* series)
{
    QValueAxis* axis = valueAxis(chart);
    if (!axis)
        return;
    double smallest = 0, largest = 0;
    const std::vector<SNBar> bars = SNBars(series);
    if (!bars.empty()) {
        smallest = largest = bars.front().y;
        for (const SNBar& bar : bars) {
            smallest = std::min(smallest, bar.y);
            largest = std::max(largest, bar.y);
        }
    }
    const double m = std::fabs(smallest) >= std::fabs(largest) ? std::fabs(smallest) : std::fabs(largest);
    axis->setRange(-m, m);
    axis->setTickInterval(labelStep(2 * m));
}
