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

// The five columns of a section's table: their captions, "Недостатка"
// and "Избытка" under "Риск", and the fields of the work table's rows.
void addColumnCaptions(TQRBand* band)
{
    const struct {
        const char* name;
        const char* caption;
        const char* group;
    } captions[] = {
        {"CaptionIndex", "№", ""},
        {"CaptionTitle", "Диетический фактор", ""},
        {"CaptionValue", "% адекватности*", ""},
        {"CaptionDeficiency", "Недостатка", "Риск"},
        {"CaptionExcess", "Избытка", "Риск"},
    };
    for (const auto& c : captions)
        new TQRLabel(band, c.name, TQRLabel::ColumnCaption, c.caption, c.group);
}

void addDetailFields(TQRBand* band, plat::DbQuery* dataSet)
{
    const struct {
        const char* field;
        double width;
        Qt::Alignment alignment;
    } fields[] = {
        {"R_INDEX", 6, Qt::AlignHCenter},
        {"R_TITLE", 0, Qt::AlignLeft}, // the rest of the width; long titles wrap
        {"R_VALUE", 16, Qt::AlignHCenter},
        {"R_RISK_NED", 16, Qt::AlignHCenter},
        {"R_RISK_IZB", 16, Qt::AlignHCenter},
    };
    for (const auto& f : fields)
        new TQRDBText(band, QString("Field_") + f.field, dataSet, f.field, f.width, f.alignment);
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

// The fill of bar x: the colours in turn, then the same colours crossed by
// diagonal lines, then by horizontal ones, and so on, so that bars of the
// same colour differ in their hatching (also in black and white, where the
// colours are shades of grey). Every bar is outlined, so that a pale one
// stands out from the paper.
QBrush barBrush(int x)
{
    static const Qt::BrushStyle kHatches[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::HorPattern,
                                              Qt::FDiagPattern, Qt::VerPattern, Qt::DiagCrossPattern,
                                              Qt::CrossPattern};
    const size_t colours = std::size(kBarColors);
    const size_t n = size_t(std::max(x, 1) - 1);
    return QBrush(kBarColors[n % colours], kHatches[n / colours % std::size(kHatches)]);
}

// The dynamic property of a bar set that keeps the row's title; the set's
// label is the legend's text, the bar's number before the title.
const char* const kTitleProperty = "SNTitle";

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

    // Nutrient section: the chart, then the table under its column captions.
    QRChemElemAnalys = new TQuickRep(this, "QRChemElemAnalys", &ADOQuery1);
    QRBand2 = new TQRBand(QRChemElemAnalys, "QRBand2", TQRBand::Title);
    QRChart1 = new TQRChart(QRBand2, "QRChart1", 110);
    QRDBChart1 = QRChart1->chart();
    QRDBChart1->setObjectName("QRDBChart1");
    Series1 = setupChart(QRDBChart1, "Series1");
    QRBand3 = new TQRBand(QRChemElemAnalys, "QRBand3", TQRBand::ColumnHeader);
    addColumnCaptions(QRBand3);
    QRBand1 = new TQRBand(QRChemElemAnalys, "QRBand1", TQRBand::Detail);
    addDetailFields(QRBand1, &ADOQuery1);

    // Food-group section: the chart and the column captions in its title band.
    QRGroupAnalys = new TQuickRep(this, "QRGroupAnalys", &ADOQuery2);
    QRBand6 = new TQRBand(QRGroupAnalys, "QRBand6", TQRBand::Title);
    QRChart_Groups = new TQRChart(QRBand6, "QRChart_Groups", 108);
    QRDBChart2 = QRChart_Groups->chart();
    QRDBChart2->setObjectName("QRDBChart2");
    BarSeries1 = setupChart(QRDBChart2, "BarSeries1");
    addColumnCaptions(QRBand6);
    QRBand4 = new TQRBand(QRGroupAnalys, "QRBand4", TQRBand::Detail);
    addDetailFields(QRBand4, &ADOQuery2);

    // Title page: the report's title and the patient.
    QRTitle = new TQuickRep(this, "QRTitle", nullptr);
    QRBand5 = new TQRBand(QRTitle, "QRBand5", TQRBand::Detail);
    new TQRLabel(QRBand5, "QRLabelTitle", TQRLabel::Heading, "Анализ результатов");
    const QString surveyed = "Дата проведения опроса:";
    QRDate = new TQRLabel(QRBand5, "QRDate", TQRLabel::Value, "Дата", surveyed);
    QRTime = new TQRLabel(QRBand5, "QRTime", TQRLabel::Value, "Время", surveyed);
    QRNumber = new TQRLabel(QRBand5, "QRNumber", TQRLabel::Value, "0", "Номер истории болезни:");
    QRFIO = new TQRLabel(QRBand5, "QRFIO", TQRLabel::Value, "ФИО", "ФИО:");
    QRBirthdate = new TQRLabel(QRBand5, "QRBirthdate", TQRLabel::Value, "dd/mm/yy", "Дата рождения:");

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
    // Each bar is a set of its own (its fill, its legend entry) that is 0
    // at every X before its own. The legend names the bar by the number
    // under it on the bottom axis, so that each bar is found on paper
    // whatever the colours print as.
    auto* set = new QBarSet(QStringLiteral("%1 — %2").arg(x).arg(label));
    set->setProperty(kTitleProperty, label);
    for (int i = 1; i < x; ++i)
        set->append(0);
    set->append(y);
    QPen outline(Qt::black);
    outline.setWidthF(1);
    set->setPen(outline);
    set->setBrush(barBrush(x));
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
            bars.push_back(SNBar{static_cast<int>(set->count()), set->at(set->count() - 1),
                                 set->property(kTitleProperty).toString()});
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
