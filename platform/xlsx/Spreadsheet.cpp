/*
 * Implements the automation-style objects on top of a Workbook. Worksheet and Range keep a pointer
 * back to SpreadsheetApplication and reach the workbook through workbook() on every call, so they
 * throw when no workbook is open, including after quit. Range writes its value into each cell of
 * its rectangle, first choosing between number, date and text. Showing the workbook goes through
 * save, which uses writeNewFile to write a new numbered file that is then handed to the desktop
 * opener. startSpreadsheetApplication uses the process-wide maker that setSpreadsheetStarter sets,
 * when there is one.
 */
#include "Spreadsheet.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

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
    // O_EXCL makes creation fail when the name is taken, so an existing file is never overwritten
    // and save can try the next number.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw SpreadsheetError("Рабочая книга не записана в файл «" + file + "»: " + systemErrorText(errno) + ".",
                               "Cannot write the workbook '" + file + "': " + std::strerror(errno) + ".");
    }
    // A failed write leaves no partial file: the descriptor is closed and the file removed before
    // rethrowing, and a SpreadsheetError is rewrapped with the file name in both texts.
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
    // Both fsync and close can report a failed write; fsync's error wins, and close's errno is
    // kept only when fsync succeeded.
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

// The number a text typed into a cell stands for under the settings: an
// optional sign, digits with the settings' decimal separator, an optional
// exponent. The value is read from the text's own digits, so the cell
// holds the text's precision (not that of the float it was made from).
bool typedNumber(std::string_view text, double& value)
{
    const char separator = formatSettings().decimalSeparator;
    std::string plain;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        plain += text[i++] == '-' ? "-" : "";
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        plain += text[i];
    if (i < text.size() && text[i] == separator) {
        // The separator becomes '.', which from_chars reads whatever the locale is. With ',' as
        // separator, "-1,5e3" becomes "-1.5e3" and gives -1500, while "1.5" is refused because its
        // '.' is then left unread.
        plain += '.';
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            plain += text[i];
    }
    // digits counts both sides of the separator, so a lone sign or separator is refused.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            plain += text[i++];
        size_t exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent)
            plain += text[i];
        if (exponent == 0)
            return false;
    }
    if (i != text.size())
        return false;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return r.ec == std::errc() && r.ptr == plain.data() + plain.size() && std::isfinite(value);
}

// The spreadsheet's number format for a date pattern of the class
// library's letters: "d", "m", "y" as they are, "/" the settings' date
// separator and every other character as itself.
std::string dateFormatCode(std::string_view pattern)
{
    std::string code;
    for (char c : pattern) {
        // d, m and y in either case become the lower-case code letters, and every other character
        // is escaped with a backslash so that it shows literally; with '.' as date separator,
        // "dd/mm/yyyy" becomes "dd\.mm\.yyyy".
        const char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower == 'd' || lower == 'm' || lower == 'y') {
            code += lower;
        } else {
            code += '\\';
            code += c == '/' ? formatSettings().dateSeparator : c;
        }
    }
    return code;
}

// The first day a spreadsheet counts from its own day 61 on the same way
// (1 March 1900); before it the spreadsheet's calendar has a day more.
constexpr double FirstSpreadsheetDay = 61;
constexpr double LastSpreadsheetDay = 2958465; // 31 December 9999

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
    // As typed input: a number or a date under the settings becomes one.
    double number = 0;
    // The number test comes first, so text that reads as both a number and a date becomes a
    // number.
    if (typedNumber(text, number)) {
        Workbook& book = m_application->workbook();
        for (int r = m_cells.first.row; r <= m_cells.last.row; ++r)
            for (int c = m_cells.first.column; c <= m_cells.last.column; ++c)
                book.setNumber(m_cells.sheet, r, c, number);
        return;
    }
    TDateTime day = 0;
    // When setDate cannot keep the day, it writes the pattern's text and returns false; the
    // setText below then replaces that with the text as typed.
    if (!text.empty() && tryStrToDate(text, day) && setDate(day, "dd/mm/yyyy"))
        return;
    setText(text);
}

void Range::setText(const std::string& text)
{
    Workbook& book = m_application->workbook();
    for (int r = m_cells.first.row; r <= m_cells.last.row; ++r)
        for (int c = m_cells.first.column; c <= m_cells.last.column; ++c)
            book.setText(m_cells.sheet, r, c, text);
}

bool Range::setDate(double day, const std::string& pattern)
{
    // Only whole days from day 61 to the last day qualify, so a fraction (a time of day) or an
    // earlier day falls back to text.
    const bool held = std::isfinite(day) && day == std::floor(day) && day >= FirstSpreadsheetDay
                      && day <= LastSpreadsheetDay;
    Workbook& book = m_application->workbook();
    if (held) {
        const std::string code = dateFormatCode(pattern);
        bool written = true;
        for (int r = m_cells.first.row; r <= m_cells.last.row; ++r)
            for (int c = m_cells.first.column; c <= m_cells.last.column; ++c)
                written = book.setDate(m_cells.sheet, r, c, day, code) && written;
        if (written)
            return true;
    }
    setText(formatDateTime(pattern, day));
    return false;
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
    // The new workbook is built before the old one is replaced, so a template that fails to open
    // throws and leaves the previous workbook and its state as they were.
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
    // n counts from 1, while the stored index counts from 0.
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
    // Only the first switch to visible acts, and false does nothing. m_visible is set after a
    // successful save but before opening, so a later call neither saves again nor reopens after a
    // failed open.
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
    // Nothing is written, and later Range or Worksheet calls throw because workbook() finds no
    // workbook.
    m_workbook.reset();
}

void SpreadsheetApplication::save()
{
    Workbook& book = workbook();
    const std::string folder = m_desktop.folder.empty() ? documentsFolder() : m_desktop.folder;
    std::error_code ec;
    // Errors here are ignored through ec; a folder that cannot be made then shows up as a write
    // error from writeNewFile naming the file.
    std::filesystem::create_directories(folder, ec);
    const std::string base = m_templateName.empty() ? std::string("Книга") : m_templateName;
    // Tries base1.xlsx, base2.xlsx and so on. An existing name only moves the loop on to the next
    // number, and after 100000 taken names it gives up with EEXIST.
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
