/*
 * Runs the poppler command-line tools through QProcess and turns their output into text, a page
 * count or a picture file. run is the one path each tool takes, and on failure it throws
 * std::runtime_error carrying the tool's error output.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace testsupport {

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // A tool still running after 60 seconds, one that crashed, and one exiting non-zero all count
    // as failed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: "
                                 + QString::fromUtf8(process.readAllStandardError()).toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

std::string pdfText(const std::string& file, int first, int last)
{
    QStringList args{"-layout", "-enc", "UTF-8"};
    if (first > 0)
        args << "-f" << QString::number(first);
    if (last > 0)
        args << "-l" << QString::number(last);
    // "-" as output file makes pdftotext write to standard output; first 2 and last 0 give only
    // "-f 2", that is page 2 to the end.
    args << QString::fromStdString(file) << "-";
    return run("pdftotext", args).toStdString();
}

std::string pdfPageImage(const std::string& file, int page, int dpi)
{
    // With -singlefile pdftoppm adds no page number to the stem, so "r.pdf" at page 3 gives
    // "r.pdf-page3.pgm" beside the PDF.
    const std::string stem = file + "-page" + std::to_string(page);
    run("pdftoppm", {"-gray", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                     "-singlefile", QString::fromStdString(file), QString::fromStdString(stem)});
    return stem + ".pgm";
}

int pdfPageCount(const std::string& file)
{
    const QString info = run("pdfinfo", {QString::fromStdString(file)});
    const QRegularExpressionMatch m = QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
                                          .match(info);
    if (!m.hasMatch())
        throw std::runtime_error("pdfinfo gave no page count for " + file);
    return m.captured(1).toInt();
}

std::string collapseBlanks(const std::string& text)
{
    return QString::fromStdString(text).simplified().toStdString();
}

} // namespace testsupport
