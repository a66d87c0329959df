#pragma once
// What both report servers share: operations that never let an error
// cross the COM boundary, tables that the plug-in fills by count and row,
// number texts in the system's format, and showing the laid-out report.
#include <QString>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/print/ReportDocument.h"
#include "platform/print/ReportOutput.h"

namespace servers {

using plat::HRESULT;

// Runs one operation of a server object and answers its result; an error
// that escapes becomes E_OUTOFMEMORY or E_FAIL.
template <class F>
HRESULT guarded(F&& operation) noexcept
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return plat::E_OUTOFMEMORY;
    } catch (...) {
        return plat::E_FAIL;
    }
}

// Rows of one table of a report. A count starts the table afresh with
// that many empty rows; rows are then filled by index. More rows than any
// report table holds are refused (E_INVALIDARG), as are negative counts
// and rows outside the table.
template <class Row>
class RowTable {
public:
    static constexpr int32_t kMaxRows = 10000;

    HRESULT setCount(int32_t count)
    {
        if (count < 0 || count > kMaxRows)
            return plat::E_INVALIDARG;
        return guarded([&] {
            m_rows.assign(size_t(count), Row());
            return plat::S_OK;
        });
    }
    // The row, or null when the index is outside the table.
    Row* at(int32_t row) { return row >= 0 && size_t(row) < m_rows.size() ? &m_rows[size_t(row)] : nullptr; }
    // Runs fill(row) on the row and answers its result; E_INVALIDARG
    // outside the table.
    template <class F>
    HRESULT fill(int32_t row, F&& fill)
    {
        Row* r = at(row);
        return r ? guarded([&] { return fill(*r); }) : plat::E_INVALIDARG;
    }
    const std::vector<Row>& rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};

// A text argument as UTF-8; false for a null pointer.
bool readText(const char16_t* text, std::string& out);

// Setters of the server objects: store the value and answer S_OK; a text
// is refused with E_POINTER when null.
template <class T, class V>
HRESULT store(T& field, V value)
{
    field = value;
    return plat::S_OK;
}
HRESULT storeText(std::string& field, const char16_t* text);

// The class factory's creation of a server object of class Server.
template <class Server>
HRESULT createServer(const plat::IID& iid, void** out)
{
    auto* server = new (std::nothrow) Server;
    if (!server)
        return plat::E_OUTOFMEMORY;
    HRESULT hr = server->QueryInterface(iid, out);
    server->Release();
    return hr;
}

// The three exports of a report server library: the class object of
// `clsid`, whose factory makes a Server, and the registration of the
// library (its own file, found through SNModule.h) under `description`.
#define SONARIS_REPORT_SERVER_EXPORTS(Server, clsid, description)                                  \
    SONARIS_EXPORT plat::HRESULT DllGetClassObject(const plat::GUID& requested, const plat::GUID& iid, \
                                                   void** out)                                      \
    {                                                                                               \
        return plat::serveClassObject(requested, clsid, servers::createServer<Server>, iid, out);   \
    }                                                                                               \
    SONARIS_EXPORT plat::HRESULT DllRegisterServer()                                                \
    {                                                                                               \
        return plat::registerInprocServer(clsid, SNModuleFileName(), description);                  \
    }                                                                                               \
    SONARIS_EXPORT plat::HRESULT DllUnregisterServer()                                              \
    {                                                                                               \
        return plat::unregisterInprocServer(clsid);                                                 \
    }

// Number texts with the system's decimal separator and a true minus sign:
// rounded to 7 significant digits with exactly `decimals` decimals.
QString number(double value, int decimals);
// Whole numbers.
QString number(int32_t value);
// The general form: at most 7 significant digits, no trailing zeros.
QString generalNumber(double value);

// What a report prints for a value that means nothing was entered (a
// height of 0, a survey date of the calendar's day 0).
inline const QString kNotEntered = QStringLiteral("—");
// The text, or kNotEntered when the value was not entered.
QString entered(bool isEntered, const QString& text);
// Whether a date text holds a date: it is neither empty nor day 0
// (30 December 1899), the value of a date left empty, as the plug-ins
// write dates (the system's short date, its full-year form, or
// day-month-year by the pattern "dd/mm/yyyy").
bool isDateEntered(const std::string& text);
// The date text, or kNotEntered when it holds no date.
QString enteredDate(const std::string& text);
// A physical-activity coefficient with two decimals, or kNotEntered when
// it is 0 (no hours of activity were entered).
QString enteredCoefficient(float value);

// Shows the report in a preview window, prints it, or writes it into the
// SONARIS_REPORT_PDF folder as a new "<name>-<date and time>.pdf"; S_OK
// when done or when the user closed the dialog. A failure is told to the user in a message box
// (its text, the report's title as caption, stop icon) and written to the
// standard error; the answer is then E_FAIL.
HRESULT showReport(plat::ReportAction action, const QString& title, const std::string& name,
                   const plat::ReportRenderer& render);

// The same for a report laid out from a copy of data (the preview draws its
// pages again whenever it needs them).
template <class Data>
HRESULT showReport(plat::ReportAction action, const QString& title, const std::string& name, const Data& data,
                   void (*layOut)(const Data&, plat::ReportDocument&))
{
    return guarded([&] {
        return showReport(action, title, name, [copy = data, layOut](QPrinter& printer) {
            plat::ReportDocument doc(printer);
            layOut(copy, doc);
            doc.print();
        });
    });
}

} // namespace servers
