/*
 * Helpers shared by the report servers. They read caller UTF-16 text into UTF-8 fields, format
 * numbers with a true minus sign, and turn values that were never entered into kNotEntered.
 * showReport runs one report output and turns any exception into E_FAIL, after logging it,
 * printing it to stderr and, in a GUI process, showing it in an error box.
 */
#include "ServerSupport.h"

#include <QApplication>
#include <cstdio>
#include <exception>

#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/Utf16.h"
#include "platform/ui/MessageBox.h"

namespace servers {

// A null pointer returns false and leaves out unchanged.
bool readText(const char16_t* text, std::string& out)
{
    if (!text)
        return false;
    out = plat::utf16ToUtf8(text);
    return true;
}

HRESULT storeText(std::string& field, const char16_t* text)
{
    // A null text yields E_POINTER, and the field keeps its previous value.
    return guarded([&] { return readText(text, field) ? plat::S_OK : plat::E_POINTER; });
}

namespace {

// Only a leading hyphen is replaced, with U+2212. For example, "-12" becomes "−12", while a hyphen
// elsewhere stays.
QString withMinus(std::string text)
{
    QString out = QString::fromStdString(text);
    if (out.startsWith('-'))
        out[0] = QChar(0x2212);
    return out;
}

} // namespace

QString number(double value, int decimals)
{
    return withMinus(plat::fixed7(value, decimals));
}

QString generalNumber(double value)
{
    return withMinus(plat::floatToStr7(value));
}

QString entered(bool isEntered, const QString& text)
{
    return isEntered ? text : kNotEntered;
}

// Empty text, or text equal to day 0 in any of the three date formats, counts as not entered. This
// way a zero date written by the plug-in in any of those forms shows as kNotEntered.
bool isDateEntered(const std::string& text)
{
    const bool dayZero = text == plat::fullDateToStr(0) || text == plat::dateToStr(0)
                         || text == plat::dayMonthYearToStr(0);
    return !text.empty() && !dayZero;
}

QString enteredDate(const std::string& text)
{
    return entered(isDateEntered(text), QString::fromStdString(text));
}

QString enteredCoefficient(float value)
{
    return entered(value > 0, number(value, 2));
}

QString number(int32_t value)
{
    return withMinus(std::to_string(value));
}

// Catches every exception so none crosses the COM boundary. A std::exception gives operator text
// for the box and what() for stderr, while an unknown one uses the same text for both. The box
// appears only when the application object is a QApplication.
HRESULT showReport(plat::ReportAction action, const QString& title, const std::string& name,
                   const plat::ReportRenderer& render)
{
    std::string failure, detail;
    try {
        plat::outputReport(action, title, name, render);
        return plat::S_OK;
    } catch (const std::exception& e) {
        plat::logError(e);
        failure = plat::operatorText(e);
        detail = e.what();
    } catch (...) {
        failure = detail = plat::unknownErrorText();
    }
    std::fprintf(stderr, "%s: %s\n", title.toStdString().c_str(), detail.c_str());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        plat::messageBox(QApplication::activeWindow(), failure, title.toStdString(), plat::MB_OK | plat::MB_ICONERROR);
    return plat::E_FAIL;
}

} // namespace servers
