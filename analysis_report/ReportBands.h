#pragma once
// Banded printable reports, the components the analysis form is made of.
//
// A report (TQuickRep) prints its bands on pages of its own size and
// margins: the title band once at the start, the column header at the top
// of every page, and the detail band once per row of its data set (once
// in all when it has no data set). A composite report (TQRCompositeReport)
// prints several reports one after the other, each from a new page, as one
// print job. Bands hold printable items placed in millimetres from the
// band's top left corner: labels, data fields (the text of a column of the
// data set's current row), frames and lines, and charts. A detail band
// grows to the height its word-wrapped fields need; its frames and
// vertical lines grow with it.
//
// Nothing here is shown on screen: a report draws onto a QPrinter, which
// is the printer, a print preview's page or a PDF file.
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>

class QChart;
class QGraphicsScene;
class QPainter;
class QPrinter;

namespace plat {
class DbQuery;
}

class TQRBand;

// The page being drawn: the painter on the printer and its scale.
struct TQRCanvas {
    QPainter* painter = nullptr;
    double dotsPerMm = 1.0;

    // A rectangle in millimetres from the page's corner, in device units.
    QRectF toDevice(const QRectF& mm) const;
};

// Anything a band prints.
class TQRPrintable : public QObject {
public:
    TQRPrintable(TQRBand* band, const QString& name, const QRectF& rectMm);
    ~TQRPrintable() override;

    const QRectF& rect() const { return m_rect; }
    void setRect(const QRectF& rectMm) { m_rect = rectMm; }

    // How far down the band (mm) the item reaches when printed now; a
    // word-wrapped text reaches below its rectangle when it needs more
    // lines.
    virtual double neededBottom(const TQRCanvas& canvas) const;
    // Draws the item for a band placed at origin (mm from the page corner)
    // that has grown by grow millimetres beyond its own height.
    virtual void print(const TQRCanvas& canvas, const QPointF& origin, double grow) = 0;

protected:
    TQRBand* m_band;
    QRectF m_rect;
};

// A fixed text.
class TQRLabel : public TQRPrintable {
public:
    TQRLabel(TQRBand* band, const QString& name, const QRectF& rectMm, const QString& caption, const QFont& font,
             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool wordWrap = false);

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    const QFont& font() const { return m_font; }
    Qt::Alignment alignment() const { return m_alignment; }
    bool wordWrap() const { return m_wordWrap; }

    double neededBottom(const TQRCanvas& canvas) const override;
    void print(const TQRCanvas& canvas, const QPointF& origin, double grow) override;

protected:
    // The text printed now.
    virtual QString text() const { return m_caption; }

private:
    QString m_caption;
    QFont m_font;
    Qt::Alignment m_alignment;
    bool m_wordWrap;
};

// The text of one column of the data set's current row.
class TQRDBText : public TQRLabel {
public:
    TQRDBText(TQRBand* band, const QString& name, const QRectF& rectMm, plat::DbQuery* dataSet,
              const QString& dataField, const QFont& font, Qt::Alignment alignment = Qt::AlignCenter,
              bool wordWrap = false);

    const QString& dataField() const { return m_dataField; }

protected:
    QString text() const override;

private:
    plat::DbQuery* m_dataSet;
    QString m_dataField;
};

// A frame or a line of the band.
class TQRShape : public TQRPrintable {
public:
    enum Shape { Rectangle, HorizontalLine, VerticalLine };
    // A rectangle or a vertical line that stretches ends at the bottom of
    // the band, however tall the band grows.
    TQRShape(TQRBand* band, const QString& name, Shape shape, const QRectF& rectMm, bool stretch = false,
             double penWidthMm = 0.2);

    void print(const TQRCanvas& canvas, const QPointF& origin, double grow) override;

private:
    Shape m_shape;
    bool m_stretch;
    double m_penWidth;
};

// A chart drawn into its rectangle. The chart lives in a scene of its own
// and is laid out at the rectangle's size at 192 dots an inch before each
// print, then scaled onto the page; the chart's own spacings (in scene
// dots) stay small beside its texts, so narrow bars keep their labels.
class TQRChart : public TQRPrintable {
public:
    TQRChart(TQRBand* band, const QString& name, const QRectF& rectMm);
    ~TQRChart() override;

    // A font for the chart's texts that prints at the given size.
    static QFont font(const QString& family, double points);

    QChart* chart() const { return m_chart; }
    void print(const TQRCanvas& canvas, const QPointF& origin, double grow) override;

private:
    QGraphicsScene* m_scene;
    QChart* m_chart;
};

class TQuickRep;

class TQRBand : public QObject {
public:
    enum BandType { Title, ColumnHeader, Detail };
    TQRBand(TQuickRep* report, const QString& name, BandType type, double heightMm, bool forceNewPage = false);
    ~TQRBand() override;

    BandType bandType() const { return m_type; }
    double height() const { return m_height; }
    bool forceNewPage() const { return m_forceNewPage; }
    const QList<TQRPrintable*>& items() const { return m_items; }

    // The height the band takes when printed now: its own height, or more
    // when an item reaches further down.
    double printHeight(const TQRCanvas& canvas) const;
    void print(const TQRCanvas& canvas, const QPointF& origin, double height);

private:
    friend class TQRPrintable;
    TQuickRep* m_report;
    BandType m_type;
    double m_height;
    bool m_forceNewPage;
    QList<TQRPrintable*> m_items;
};

// One print job on a printer: pages are started as reports ask for them.
// Pages are drawn edge to edge (the reports keep their own margins).
class TQRPrintJob {
public:
    explicit TQRPrintJob(QPrinter* printer);
    // Ends the job; finish() reports a failure, the destructor does not.
    ~TQRPrintJob();
    TQRPrintJob(const TQRPrintJob&) = delete;
    TQRPrintJob& operator=(const TQRPrintJob&) = delete;

    // A new page of that size, portrait; the first one starts the job.
    // Throws plat::Error when the printer (or the PDF file) cannot be
    // opened or takes no further page.
    void newPage(const QPageSize& size);
    const TQRCanvas& canvas() const { return m_canvas; }
    int pageCount() const { return m_pages; }
    // Ends the job. Throws plat::Error when the output failed.
    void finish();

private:
    QPrinter* m_printer;
    QPainter* m_painter;
    TQRCanvas m_canvas;
    int m_pages = 0;
};

class TQuickRep : public QObject {
public:
    TQuickRep(QObject* owner, const QString& name, plat::DbQuery* dataSet, const QFont& font, double marginMm,
              QPageSize page = QPageSize(QPageSize::A4));
    ~TQuickRep() override;

    plat::DbQuery* dataSet() const { return m_dataSet; }
    const QFont& font() const { return m_font; }
    const QPageSize& pageSize() const { return m_page; }
    double margin() const { return m_margin; }
    // Width between the left and right margins, in millimetres.
    double usableWidth() const;
    // Whether a report whose data set is empty still prints its title and
    // column header.
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    const QList<TQRBand*>& bands() const { return m_bands; }

    // Prints the report from a new page of the job, walking the data set
    // from its first row.
    void print(TQRPrintJob& job);

private:
    friend class TQRBand;
    plat::DbQuery* m_dataSet;
    QFont m_font;
    double m_margin;
    QPageSize m_page;
    bool m_printIfEmpty = true;
    QList<TQRBand*> m_bands;
};

class TQRCompositeReport : public QObject {
public:
    TQRCompositeReport(QObject* owner, const QString& name);

    // Called at the start of every print to fill reports() anew.
    std::function<void(QObject* sender)> OnAddReports;
    QList<TQuickRep*>& reports() { return m_reports; }

    // Empties the list and lets OnAddReports fill it.
    void prepare();
    // Prints the reports in the list's order, each from a new page, as one
    // job on the printer; returns the number of pages.
    int print(QPrinter* printer);

private:
    QList<TQuickRep*> m_reports;
};
