#include "Ufmexport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ISNAnketyBase.h"
#include "ISNExpansion.h"
#include "ReportHost.h"
#include "Snankety.h"
#include "Snexportchem.h"

namespace {

// The plug-in that fills the export records.
const std::string BaseReport = "Базовый отчет";

// Hides the window on every path out of Run.
class Hider {
public:
    explicit Hider(QWidget* window, bool& running) : m_window(window), m_running(running) { m_running = true; }
    ~Hider()
    {
        m_running = false;
        m_window->hide();
    }
    Hider(const Hider&) = delete;
    Hider& operator=(const Hider&) = delete;

private:
    QWidget* m_window;
    bool& m_running;
};

} // namespace

TExportForm::TExportForm(QWidget* owner, const IExportSource& source)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_Source(source)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Пожайлуста подождите..."));
    // The main window's commands wait until the export is over: the run
    // reads its list and store after every questionnaire.
    setWindowModality(Qt::WindowModal);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(CancelButton, &QPushButton::clicked, this, &TExportForm::CancelButtonClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    setFixedSize(340, 90);
}

TExportForm::~TExportForm() = default;

void TExportForm::setBase(ISNAnketyBase* base)
{
    m_pBase = base;
}

void TExportForm::CancelButtonClick()
{
    m_bCancel = true;
}

void TExportForm::closeEvent(QCloseEvent* event)
{
    if (m_bRunning)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TExportForm::Run()
{
    Hider hider(this, m_bRunning);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    show();
    QCoreApplication::processEvents();

    TSNExportChem writer;
    TSNAnkety ankety;
    auto rows = [this] { return m_Source.exportRowCount(); };

    RunPlugin(BaseReport, [&](ISNUnknown* instance) {
        ISNExport* exporter = QueryPluginInterface<ISNExport>(instance, IID_ISNExport);
        if (!exporter)
            return;
        ProgressBar1->setRange(0, rows() - 1);
        ProgressBar1->setValue(0);
        writer.setBaseName(m_Source.exportDatabaseName());
        if (!writer.Open(m_Source.exportBaseFolder()))
            return;
        for (int i = 0; i < rows() && !m_bCancel; ++i) {
            const int32_t id = m_Source.exportRowId(i);
            if (id != 0 && m_pBase) {
                // A fresh record for every questionnaire: the plug-in never
                // finds texts of an earlier one in it.
                REPORT_EXPORT record;
                ISNAnkety* loaded = &ankety;
                m_pBase->Load(id, loaded);
                exporter->Export(&ankety, &record);
                writer.AddRow(record);
            }
            ProgressBar1->setValue(i);
            QCoreApplication::processEvents();
        }
        if (m_bCancel)
            writer.Quit();
        else
            writer.Show();
    });
}
