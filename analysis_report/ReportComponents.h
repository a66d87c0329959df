#pragma once
// The components the analysis report is made of. They say what the report
// holds, band by band; plat::ReportDocument lays it out on the pages and
// plat::outputReport shows, prints or writes it, as for every other report
// of the program.
//
// A section report (TQuickRep) prints from a new page: the texts of its
// title page, its charts, then one table with a line per row of its data
// set, under the column captions, which repeat at the top of every page
// the table goes on to. A composite report (TQRCompositeReport) prints its
// section reports one after the other as one document.
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>

class QChart;
class QGraphicsScene;
class QPainter;
class QPrinter;
class QRectF;

namespace plat {
class DbQuery;
}

class TQRBand;

// Anything a band prints.
class TQRPrintable : public QObject {
public:
    TQRPrintable(TQRBand* band, const QString& name);
    ~TQRPrintable() override;

protected:
    TQRBand* m_band;
};

// A text. A heading is the report's title; a value is printed after its
// prompt (values of the same prompt on one line, in band order); a column
// caption heads a column of the section's table, under the caption of its
// group when it has one.
class TQRLabel : public TQRPrintable {
public:
    enum Role { Heading, Value, ColumnCaption };
    TQRLabel(TQRBand* band, const QString& name, Role role, const QString& caption, const QString& prompt = {});

    Role role() const { return m_role; }
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    // A value's prompt, a column caption's group.
    const QString& prompt() const { return m_prompt; }

private:
    Role m_role;
    QString m_caption;
    QString m_prompt;
};

// One column of the section's table: the text of a field of the data
// set's current row.
class TQRDBText : public TQRPrintable {
public:
    TQRDBText(TQRBand* band, const QString& name, plat::DbQuery* dataSet, const QString& dataField,
              double widthPercent, Qt::Alignment alignment);

    const QString& dataField() const { return m_dataField; }
    double widthPercent() const { return m_width; }
    Qt::Alignment alignment() const { return m_alignment; }
    // The field's text in the current row ("" past the end).
    QString text() const;

private:
    plat::DbQuery* m_dataSet;
    QString m_dataField;
    double m_width;
    Qt::Alignment m_alignment;
};

// A chart the width of the page and heightMm high. The chart lives in a
// scene of its own and is laid out at 192 dots an inch at the size it is
// printed, then scaled onto the page, so that its own spacings (in scene
// dots) stay small beside its texts and narrow bars keep their labels.
class TQRChart : public TQRPrintable {
public:
    TQRChart(TQRBand* band, const QString& name, double heightMm);
    ~TQRChart() override;

    // A font for the chart's texts that prints at the given size.
    static QFont font(const QString& family, double points);

    QChart* chart() const { return m_chart; }
    double height() const { return m_height; }
    // Draws the chart into rect (device units of the painter's device).
    void paint(QPainter& painter, const QRectF& rect);

private:
    QGraphicsScene* m_scene;
    QChart* m_chart;
    double m_height;
};

class TQuickRep;

class TQRBand : public QObject {
public:
    enum BandType { Title, ColumnHeader, Detail };
    TQRBand(TQuickRep* report, const QString& name, BandType type);
    ~TQRBand() override;

    BandType bandType() const { return m_type; }
    const QList<TQRPrintable*>& items() const { return m_items; }

private:
    friend class TQRPrintable;
    TQuickRep* m_report;
    BandType m_type;
    QList<TQRPrintable*> m_items;
};

namespace plat {
class ReportDocument;
}

class TQuickRep : public QObject {
public:
    TQuickRep(QObject* owner, const QString& name, plat::DbQuery* dataSet);
    ~TQuickRep() override;

    plat::DbQuery* dataSet() const { return m_dataSet; }
    const QList<TQRBand*>& bands() const { return m_bands; }

    // Adds the report to the document from a new page: the title bands'
    // texts and charts, then the table of the column captions over one
    // line of the detail fields per row of the data set, walked from its
    // first row (the captions alone when it is empty).
    void print(plat::ReportDocument& doc);

private:
    friend class TQRBand;
    template <class Item>
    QList<Item*> itemsOf(std::initializer_list<TQRBand::BandType> types) const;

    plat::DbQuery* m_dataSet;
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
    // Lays the reports of the list out in its order, each from a new page,
    // as one document on the printer and draws it; returns the number of
    // pages.
    int print(QPrinter& printer);

private:
    QList<TQuickRep*> m_reports;
};
