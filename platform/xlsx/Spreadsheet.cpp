#include "Spreadsheet.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace plat {

namespace {

SpreadsheetStarter& starter()
{
    static SpreadsheetStarter s;
    return s;
}

std::string documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder.toStdString();
}

// Writes the workbook into a file that must not exist yet; false with
// errno EEXIST when it exists. Any other failure removes the file and
// throws.
bool writeNewFile(const std::string& file, Workbook& book)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw SpreadsheetError("Рабочая книга не записана в файл «" + file + "»: " + systemErrorText(errno) + ".",
                               "Cannot write the workbook '" + file + "': " + std::strerror(errno) + ".");
    }
    try {
        book.saveToDescriptor(fd);
    } catch (const SpreadsheetError& e) {
        ::close(fd);
        ::unlink(file.c_str());
        throw SpreadsheetError("Рабочая книга не записана в файл «" + file + "»: " + e.operatorText(),
                               "Cannot write the workbook '" + file + "': " + e.what());
    } catch (...) {
        ::close(fd);
        ::unlink(file.c_str());
        throw;
    }
    int saved = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && !saved)
        saved = errno;
    if (saved) {
        ::unlink(file.c_str());
        throw SpreadsheetError("Рабочая книга не записана в файл «" + file + "»: " + systemErrorText(saved) + ".",
                               "Cannot write the workbook '" + file + "': " + std::strerror(saved) + ".");
    }
    return true;
}

} // namespace

// ---- Worksheet, Range ----

void Worksheet::select()
{
    m_application->setActiveSheet(m_index);
}

std::string Worksheet::name() const
{
    return m_application->workbook().sheetName(m_index);
}

Range Range::offset(int rows, int columns) const
{
    CellRange moved = m_cells;
    moved.first.row += rows;
    moved.last.row += rows;
    moved.first.column += columns;
    moved.last.column += columns;
    if (moved.first.row < 1 || moved.last.row > SpreadsheetMaxRow || moved.first.column < 1
        || moved.last.column > SpreadsheetMaxColumn)
        throw SpreadsheetError(OperatorText{"Смещение на " + std::to_string(rows) + " строк и " + std::to_string(columns)
                               + " столбцов выводит диапазон за пределы листа."});
    return Range(m_application, moved);
}

void Range::setValue(const std::string& text)
{
    Workbook& book = m_application->workbook();
    for (int r = m_cells.first.row; r <= m_cells.last.row; ++r)
        for (int c = m_cells.first.column; c <= m_cells.last.column; ++c)
            book.setText(m_cells.sheet, r, c, text);
}

void Range::setValue(int32_t number)
{
    Workbook& book = m_application->workbook();
    for (int r = m_cells.first.row; r <= m_cells.last.row; ++r)
        for (int c = m_cells.first.column; c <= m_cells.last.column; ++c)
            book.setNumber(m_cells.sheet, r, c, number);
}

// ---- SpreadsheetApplication ----

SpreadsheetApplication::SpreadsheetApplication(SpreadsheetDesktop desktop) : m_desktop(std::move(desktop)) {}

SpreadsheetApplication::~SpreadsheetApplication() = default;

void SpreadsheetApplication::openWorkbook(const std::string& path)
{
    auto book = std::make_unique<Workbook>(path);
    m_workbook = std::move(book);
    m_templateName = std::filesystem::path(path).stem().string();
    m_activeSheet = 0;
    m_savedFile.clear();
}

Workbook& SpreadsheetApplication::workbook()
{
    if (!m_workbook)
        throw SpreadsheetError(OperatorText{"Рабочая книга не открыта."});
    return *m_workbook;
}

void SpreadsheetApplication::setActiveSheet(int sheet)
{
    workbook().sheetName(sheet);  // throws for a sheet that is not there
    m_activeSheet = sheet;
}

Worksheet SpreadsheetApplication::worksheets(int n)
{
    workbook().sheetName(n - 1);
    return Worksheet(this, n - 1);
}

Range SpreadsheetApplication::range(const std::string& name)
{
    return Range(this, workbook().namedRange(name, m_activeSheet));
}

void SpreadsheetApplication::insertRow(int row)
{
    workbook().insertRow(m_activeSheet, row);
}

void SpreadsheetApplication::setVisible(bool visible)
{
    if (!visible || m_visible)
        return;
    save();
    m_visible = true;
    const bool opened = m_desktop.open
        ? m_desktop.open(m_savedFile)
        : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(m_savedFile)));
    if (!opened)
        throw SpreadsheetError(OperatorText{"Рабочая книга сохранена в файле «" + m_savedFile
                               + "», но открыть ее не удалось: не найдена программа для работы с таблицами."});
}

void SpreadsheetApplication::quit()
{
    m_workbook.reset();
}

void SpreadsheetApplication::save()
{
    Workbook& book = workbook();
    const std::string folder = m_desktop.folder.empty() ? documentsFolder() : m_desktop.folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string base = m_templateName.empty() ? std::string("Книга") : m_templateName;
    for (int k = 1;; ++k) {
        const std::string file = (std::filesystem::path(folder) / (base + std::to_string(k) + ".xlsx")).string();
        if (writeNewFile(file, book)) {
            m_savedFile = file;
            return;
        }
        if (k >= 100000)
            throw SpreadsheetError("Рабочая книга не записана в файл «" + file + "»: " + systemErrorText(EEXIST) + ".",
                                   "Cannot write the workbook '" + file + "': " + std::strerror(EEXIST) + ".");
    }
}

std::unique_ptr<SpreadsheetApplication> startSpreadsheetApplication()
{
    if (starter())
        return starter()();
    return std::make_unique<SpreadsheetApplication>();
}

void setSpreadsheetStarter(SpreadsheetStarter s)
{
    starter() = std::move(s);
}

} // namespace plat
