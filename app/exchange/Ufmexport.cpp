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
#include "Definitions.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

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
    auto rows = [this] { return m_Source.exportRowCount(); };
    std::vector<MissingFigures> missing;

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
                std::string why;
                const TSNExportChem::Row row = ExportOne(id, exporter, record, why);
                if (row != TSNExportChem::Row::Whole)
                    missing.push_back({writer.rowCount() + 1,
                                       row == TSNExportChem::Row::Unread ? m_Source.exportRowName(i) : record.FIO,
                                       row == TSNExportChem::Row::Unread ? 0 : record.NUMBER, why});
                writer.AddRow(record, row);
            }
            ProgressBar1->setValue(i);
            QCoreApplication::processEvents();
        }
        if (m_bCancel)
            writer.Quit();
        else
            writer.Show();
    });
    if (!m_bCancel && !missing.empty())
        plat::messageBox(parentWidget(), MissingFiguresText(missing), g_AppTitle, plat::MB_OK | plat::MB_ICONWARNING);
}

TSNExportChem::Row TExportForm::ExportOne(int32_t id, ISNExport* exporter, REPORT_EXPORT& record, std::string& why)
{
    // Every questionnaire starts from an empty one: a text its row does
    // not hold is not taken over from the one before.
    TSNAnkety ankety;
    try {
        ISNAnkety* loaded = &ankety;
        if (!m_pBase->Load(id, loaded)) {
            why = "анкеты больше нет в базе данных (ее удалили во время выгрузки)";
            return TSNExportChem::Row::Unread;
        }
    } catch (const std::exception& e) {
        why = "анкету не удалось прочитать из базы данных: " + plat::operatorText(e);
        plat::logError(e);
        return TSNExportChem::Row::Unread;
    }

    // What the questionnaire itself says of the patient.
    REPORT_EXPORT known;
    ISNPersonalData* person = ankety.getPersonalData();
    ISNAntropometry* body = ankety.getAntropometry();
    known.NUMBER = person->getNum();
    known.FIO = person->getFIO();
    known.BIRTHDATE = person->getBirthDate();
    known.SEX = person->getSex();
    known.HEIGHT = body->getHeight();
    known.WEIGHT = body->getWeight();
    known.TALIA = body->getTalia();
    known.BEDRO = body->getBedro();
    try {
        exporter->Export(&ankety, &record);
        // The plug-in gives the record every field at once, or leaves it
        // as it was (after its own message): a record that does not hold
        // the questionnaire's own data was not filled.
        if (record.NUMBER == known.NUMBER && record.FIO == known.FIO && record.SEX == known.SEX
            && record.HEIGHT == known.HEIGHT && record.TALIA == known.TALIA && record.BEDRO == known.BEDRO
            && std::memcmp(&record.BIRTHDATE, &known.BIRTHDATE, sizeof known.BIRTHDATE) == 0
            && std::memcmp(&record.WEIGHT, &known.WEIGHT, sizeof known.WEIGHT) == 0)
            return TSNExportChem::Row::Whole;
        why = "модуль «" + BaseReport + "» не рассчитал показатели";
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const plat::Error*>(&e);
        why = own && !own->operatorText().empty()
                  ? own->operatorText()
                  : "модуль «" + BaseReport + "» прервал расчет из-за ошибки; подробности записаны в файл Error.log";
        plat::writeErrorLog(why, e.what());
    } catch (...) {
        why = "модуль «" + BaseReport + "» прервал расчет из-за неизвестной ошибки";
    }
    // What the questionnaire itself says is written; the figures are not.
    record = known;
    return TSNExportChem::Row::WithoutFigures;
}

std::string TExportForm::MissingFiguresText(const std::vector<MissingFigures>& missing)
{
    // A long list is cut: the box must fit on the screen.
    constexpr size_t shown = 15;
    std::string text = "Выгрузка завершена, но не для всех анкет рассчитаны потребности в энергии и химический "
                       "состав. Строки этих анкет в книге оставлены без показателей:\n";
    for (size_t k = 0; k < missing.size() && k < shown; ++k) {
        const MissingFigures& m = missing[k];
        text += "\nстрока " + std::to_string(m.row) + ": " + (m.name.empty() ? "анкета без фамилии" : m.name);
        if (m.number != 0)
            text += " (номер " + std::to_string(m.number) + ")";
        text += " — " + m.why + (m.why.ends_with('.') ? "" : ".");
    }
    if (missing.size() > shown)
        text += "\n... и еще " + std::to_string(missing.size() - shown) + " (всего " + std::to_string(missing.size())
                + ").";
    text += "\n\nИсправьте эти анкеты и повторите выгрузку.";
    return text;
}
