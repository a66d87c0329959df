/*
 * Writes questionnaire export records into a spreadsheet workbook made from a template with named
 * cells. Open starts the spreadsheet application, opens the template, takes its first worksheet
 * and writes the base name, so setBaseName has to come before it. Each AddRow then inserts a row
 * and fills the named cells of the current row, shifted down by m_nRow, the count of rows written
 * so far. Show leaves the workbook to the user and Quit discards it. AddRow and Show use m_Excel
 * without checking it, so they need a successful Open; Quit does not.
 */
#include "Snexportchem.h"

#include "ISNExpansion.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/ui/MessageBox.h"

namespace {

// Open appends this to the base folder as is, so the folder must end in a separator.
constexpr const char* TemplateFile = "Expansions/CmnRpt.xltx";

// The 25 nutrient totals, in the order their cells are written.
const struct {
    const char* name;
    // A pointer to member, so AddRow can read each total with record.*field in the table's order.
    float REPORT_EXPORT::*field;
} Nutrients[] = {
    {"CALORIES", &REPORT_EXPORT::CALORIES}, {"PROTEIN", &REPORT_EXPORT::PROTEIN},
    {"FAT", &REPORT_EXPORT::FAT},           {"SFA", &REPORT_EXPORT::SFA},
    {"PUFA", &REPORT_EXPORT::PUFA},         {"N6_PUFA", &REPORT_EXPORT::N6_PUFA},
    {"N3_PUFA", &REPORT_EXPORT::N3_PUFA},   {"CHOL", &REPORT_EXPORT::CHOL},
    {"SUGAR", &REPORT_EXPORT::SUGAR},       {"ADSUG", &REPORT_EXPORT::ADSUG},
    {"STARCH", &REPORT_EXPORT::STARCH},     {"CARBOHYD", &REPORT_EXPORT::CARBOHYD},
    {"CELLULOS", &REPORT_EXPORT::CELLULOS}, {"SODIUM", &REPORT_EXPORT::SODIUM},
    {"POTASSM", &REPORT_EXPORT::POTASSM},   {"CALCIUM", &REPORT_EXPORT::CALCIUM},
    {"MAGNESM", &REPORT_EXPORT::MAGNESM},   {"PHOSFATZ", &REPORT_EXPORT::PHOSFATZ},
    {"IRON", &REPORT_EXPORT::IRON},         {"RETINOL", &REPORT_EXPORT::RETINOL},
    {"VITAM_B1", &REPORT_EXPORT::VITAM_B1}, {"VITAM_B2", &REPORT_EXPORT::VITAM_B2},
    {"NIACIN", &REPORT_EXPORT::NIACIN},     {"VITAM_C", &REPORT_EXPORT::VITAM_C},
    {"ETHANOL", &REPORT_EXPORT::ETHANOL},
};

void errorBox(const char* text)
{
    plat::messageBox(nullptr, text, "Ошибка", plat::MB_OK | plat::MB_ICONSTOP);
}

} // namespace

TSNExportChem::TSNExportChem() = default;

TSNExportChem::~TSNExportChem() = default;

void TSNExportChem::setBaseName(const std::string& name)
{
    m_strBaseName = name;
}

bool TSNExportChem::Open(const std::string& baseFolder)
{
    const std::string templatePath = baseFolder + TemplateFile;
    // Resetting the count makes a reopened writer start again at the first data row.
    m_nRow = 0;
    try {
        // A throw from the start-up counts the same as no application: both reach the error box
        // below.
        m_Excel = plat::startSpreadsheetApplication();
    } catch (...) {
        m_Excel.reset();
    }
    if (!m_Excel) {
        errorBox("Невозможно открыть Microsoft Excel! Возможно этого приложения на компьютере не установлено.");
        return false;
    }
    try {
        m_Excel->openWorkbook(templatePath);
        m_Sheet = m_Excel->worksheets(1);
    } catch (...) {
        // Both handles are dropped here, so a later Quit finds no application and does nothing.
        m_Sheet.reset();
        m_Excel.reset();
        errorBox("Ошибка открытия книги Microsoft Excel!");
        return false;
    }
    // Written after the workbook is open, from whatever setBaseName last stored.
    m_Excel->range("BaseName").setValue(m_strBaseName);
    return true;
}

void TSNExportChem::AddRow(const REPORT_EXPORT& record, Row content)
{
    m_Sheet->select();
    // r is the sheet row of the "N" cell, the first data row of the template.
    const int r = m_Excel->range("N").row();
    // The new row goes just below the row about to be written. With "N" at row 5 and m_nRow 0, row
    // 6 is inserted and row 5 is written; the next call inserts row 7 and writes row 6, so
    // whatever stood under the data keeps moving down.
    m_Excel->insertRow(r + m_nRow + 1);

    // Each named cell is shifted m_nRow rows down from where the template puts it.
    auto put = [this](const char* name, const auto& value) { m_Excel->range(name).offset(m_nRow).setValue(value); };
    // The weight and the nutrients go as texts in the general format with
    // 7 significant digits and the system's decimal separator, which the
    // spreadsheet takes as numbers.
    auto number = [](float value) { return plat::floatToStr7(value); };
    // The running number starts at 1 and is written for every kind of row, Unread included.
    put("N", m_nRow + 1);
    // Unread stops after the running number; WithoutFigures adds the questionnaire's own data;
    // only Whole goes on to the energy needs and the totals.
    if (content != Row::Unread) {
        put("NUMBER", record.NUMBER);
        put("FIO", record.FIO);
        // Day, month and four-digit year whatever the order of the
        // system's short date.
        m_Excel->range("BIRTHDATE").offset(m_nRow).setDate(record.BIRTHDATE, "dd/mm/yyyy");
        put("SEX", record.SEX);
        put("HEIGHT", record.HEIGHT);
        put("WEIGHT", number(record.WEIGHT));
        put("TALIA", record.TALIA);
        put("BEDRO", record.BEDRO);
    }
    if (content == Row::Whole) {
        put("EnergPotrWorkDown", record.EnergPotrWorkDown);
        put("EnergPotrWorkUp", record.EnergPotrWorkUp);
        put("EnergPotrWeekendDown", record.EnergPotrWeekendDown);
        put("EnergPotrWeekendUp", record.EnergPotrWeekendUp);
        for (const auto& nutrient : Nutrients)
            put(nutrient.name, number(record.*nutrient.field));
    }
    // Counted after writing, so rowCount equals the rows written and the next row goes one lower.
    ++m_nRow;
}

void TSNExportChem::Show()
{
    m_Excel->setVisible(true);
}

void TSNExportChem::Quit()
{
    // Checked so that Quit may follow a failed Open or another Quit.
    if (m_Excel)
        m_Excel->quit();
    m_Sheet.reset();
    m_Excel.reset();
}
