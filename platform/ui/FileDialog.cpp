/*
 * Runs open and save dialogs through one function, runFileDialog. It hands each request to a test
 * responder when one is set and otherwise shows a QFileDialog. FileDialog keeps its settings
 * between uses and builds a request from them on each execute.
 */
#include "platform/ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace plat {

namespace {

FileDialogResponder& responder()
{
    // Created on first use and empty, so real dialogs show until a responder is set.
    static FileDialogResponder r;
    return r;
}

} // namespace

void setFileDialogResponder(FileDialogResponder r)
{
    responder() = std::move(r);
}

std::string qtFileFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Takes names and patterns in pairs, so a last name without patterns is dropped. For example,
    // Texts|*.txt;*.log becomes Texts (*.txt *.log).
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;")).toStdString();
}

std::optional<std::string> runFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    if (responder())
        return responder()(owner, request);

    QFileDialog dialog(owner);
    const bool save = request.kind == FileDialogKind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The callers check whether the file exists and ask their own questions.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(QString::fromStdString(qtFileFilter(request.filter)));
    if (!request.defaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.initialDir.empty())
        dialog.setDirectory(QDir::current().absoluteFilePath(QString::fromStdString(request.initialDir)));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Of the chosen files only the first is returned, with the platform's native separators.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
}

FileDialog::FileDialog(FileDialogKind kind, QObject* parent) : QObject(parent), m_kind(kind) {}

bool FileDialog::execute(QWidget* owner)
{
    FileDialogRequest request{m_kind, initialDir, filter, defaultExt, fileName};
    auto chosen = runFileDialog(owner, request);
    if (!chosen)
        return false;
    fileName = *chosen;
    return true;
}

} // namespace plat
