#pragma once
// The about box, and the version information it and the splash window
// show: the product version and the copyright line of the program file's
// own version block, so the displayed version always matches the file.
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QPushButton;

// The version block of a program file and its value queries.
class TSPVersionInfo {
public:
    // The running program's file.
    TSPVersionInfo();
    // Another program file (empty: the running program's).
    explicit TSPVersionInfo(const std::string& programFile);
    // A version block as it stands.
    explicit TSPVersionInfo(std::vector<uint8_t> versionData);

    // The value at a sub-block path ("\StringFileInfo\041904e3\ProductVersion")
    // up to its terminating zero; empty when the path does not exist or
    // there is no version block.
    std::string getValue(const std::string& subBlock) const;
    std::string getProductVersion() const;   // getValue(prefix + "ProductVersion")
    std::string getLegalCopyright() const;   // getValue(prefix + "LegalCopyright")

    // "\StringFileInfo\<language><code page>\" of the first translation,
    // each as 4 lower-case hexadecimal digits; empty without a block.
    const std::string& StringPrefix() const { return m_strStringPrefix; }
    bool HasVersionData() const { return !m_VersionData.empty(); }

private:
    void ReadTranslation();

    std::vector<uint8_t> m_VersionData;
    std::string m_strStringPrefix;
};

// The program's picture with the version and copyright labels over it:
// shared by the about box and the splash window.
namespace about_detail {
struct ProgramPicture {
    QLabel* Image1;
    QLabel* lbVersion;
    QLabel* lbCopyright;
};
ProgramPicture createProgramPicture(QWidget* form);
// FormCreate of both windows: the labels from the version block of the
// program file (empty: the running program's).
void fillVersionLabels(const ProgramPicture& picture, const std::string& programFile);
void centreOnDesktop(QWidget* form);
} // namespace about_detail

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // programFile: the file whose version block is shown; empty for the
    // running program.
    explicit TAboutForm(QWidget* owner, const std::string& programFile = {});

    QLabel* Image1;
    QLabel* lbVersion;
    QLabel* lbCopyright;
    QPushButton* Button1;

    void FormCreate();
    void Button1Click();

private:
    std::string m_strProgramFile;
};
