#pragma once
// The analysis form: the container of the analysis report's components,
// never shown. Its composite report prints a title page with the
// patient's header, the nutrient section (a bar chart of each nutrient's
// deviation from its adequate intake above a framed table of the rows of
// ANLSRPT) and, after the title page again, the food-group section (the
// same for ANLSRPTG), each from a new page.
#include <QString>
#include <QWidget>
#include <vector>

#include "ReportComponents.h"
#include "platform/dbase/Database.h"

class QAbstractBarSeries;
class QChart;
class QStackedBarSeries;

class TAnalysForm : public QWidget {
public:
    TAnalysForm();
    ~TAnalysForm() override;

    // The two work tables; the section reports and the charts read them.
    plat::DbQuery ADOQuery1;  // ANLSRPT
    plat::DbQuery ADOQuery2;  // ANLSRPTG

    // Nutrient section.
    TQuickRep* QRChemElemAnalys;
    TQRBand* QRBand2;              // title band: the chart
    TQRChart* QRChart1;
    QChart* QRDBChart1;
    QStackedBarSeries* Series1;
    TQRBand* QRBand3;              // column header
    TQRBand* QRBand1;              // one line per row of ADOQuery1

    // Food-group section.
    TQuickRep* QRGroupAnalys;
    TQRBand* QRBand6;              // title band: the chart and the column captions
    TQRChart* QRChart_Groups;
    QChart* QRDBChart2;
    QStackedBarSeries* BarSeries1;
    TQRBand* QRBand4;              // one line per row of ADOQuery2

    // Title page.
    TQuickRep* QRTitle;
    TQRBand* QRBand5;
    TQRLabel* QRDate;
    TQRLabel* QRTime;
    TQRLabel* QRNumber;
    TQRLabel* QRFIO;
    TQRLabel* QRBirthdate;

    TQRCompositeReport* QRReport;

    // OnAddReports of QRReport: the title page before each section.
    void QRReportAddReports(QObject* Sender);
};

// One bar of a chart's series.
struct SNBar {
    int x = 0;
    double y = 0;
    QString label;

    friend bool operator==(const SNBar&, const SNBar&) = default;
};

// Adds a bar at X (1, 2, ... in ascending order) with its own fill (the
// chart's colours in turn, hatched differently once they come round
// again) and its legend entry "X — label"; the bottom axis is labelled
// with the X values.
void SNAddBar(QStackedBarSeries* series, int x, double y, const QString& label);
// The bars of a series in X order, each with its row's title as label.
std::vector<SNBar> SNBars(const QAbstractBarSeries* series);
// Sets the chart's left axis to -m ... m, m the larger magnitude of the
// series' smallest and largest Y value (0 without bars), so that the zero
// line lies half-way up the chart.
void SNSetSymmetricRange(QChart* chart, const QAbstractBarSeries* series);
