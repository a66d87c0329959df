#pragma once
// Open and save dialogs of the class library's kind (TOpenDialog,
// TSaveDialog): a filter in the "Name|pattern|Name|pattern" notation, a
// default extension, an initial folder and the chosen file name. Every
// dialog goes through one function, so that tests can answer the dialogs
// from a script instead of showing them.
#include <functional>
#include <optional>
#include <string>

#include <QObject>

class QWidget;

namespace plat {

enum class FileDialogKind { Open, Save };

// What a dialog asks, as the responder sees it. Texts are UTF-8.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string initialDir;   // absolute, or relative to the current folder
    std::string filter;       // "dBase files|*.dbf|All files|*.*"
    std::string defaultExt;   // "dbf", without the dot
    std::string fileName;     // the name the dialog starts with
};

// Answers a dialog: the chosen file's full path, or nothing when the user
// cancelled.
using FileDialogResponder =
    std::function<std::optional<std::string>(QWidget* owner, const FileDialogRequest& request)>;
// Replaces the real dialogs (tests); an empty function restores them.
void setFileDialogResponder(FileDialogResponder responder);

// Shows a dialog for the request (or asks the responder).
std::optional<std::string> runFileDialog(QWidget* owner, const FileDialogRequest& request);

// The filter in Qt's notation: "dBase files (*.dbf);;All files (*.*)".
std::string qtFileFilter(const std::string& filter);

// A dialog component kept by a form: its settings live between uses, and
// the chosen name stays in fileName after execute().
class FileDialog : public QObject {
public:
    FileDialog(FileDialogKind kind, QObject* parent = nullptr);

    FileDialogKind kind() const { return m_kind; }
    std::string defaultExt;
    std::string filter;
    std::string initialDir;
    std::string fileName;

    // True when a file was chosen; fileName then holds its full path. The
    // open dialog accepts names of files that do not exist (the caller
    // checks), and the save dialog does not ask about replacing a file.
    bool execute(QWidget* owner);

private:
    FileDialogKind m_kind;
};

} // namespace plat
