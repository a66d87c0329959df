#include "LoadXML.h"

#include <filesystem>
#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "SNExchangeSettings.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "StoreErrorBox.h"
#include "platform/core/Codepage.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileSearch.h"
#include "platform/core/Utf8Codec.h"
#include "platform/dbase/Database.h"
#include "platform/ui/ModalResult.h"

namespace {

const char* const XmlFilePattern = "*.XML";

// Codes of the body measurements among the health-state indices.
const char* const IndexHeight = "10";
const char* const IndexWeight = "11";
const char* const IndexBedro = "27";
const char* const IndexTalia = "28";

template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// count characters of a UTF-8 text from character first (counted from 1);
// shorter or empty past the end.
std::string characters(const std::string& text, size_t first, size_t count)
{
    size_t pos = 0, index = 1;
    size_t begin = std::string::npos;
    while (pos < text.size() && index < first + count) {
        if (index == first)
            begin = pos;
        char32_t cp = 0;
        plat::detail::decodeUtf8(text, pos, cp);
        ++index;
    }
    return begin == std::string::npos ? std::string() : text.substr(begin, pos - begin);
}

// A walk down a visit file: named steps take the first child element of a
// name (a missing one reads as empty), positional steps the first child
// node, which must be an element. The path a failure names is the names
// from the walk's start (told as its prefix and name) down to the step;
// it is put together only when a failure names it.
class Step {
public:
    Step(pugi::xml_node node, const char* prefix, const std::string& source)
        : m_node(node), m_start(node), m_prefix(prefix), m_source(source)
    {
        if (!node)
            m_missing = prefix;
    }

    Step child(const char* name) const
    {
        const pugi::xml_node next = m_node ? plat::childElement(m_node, name) : pugi::xml_node();
        return next ? Step(*this, next) : Step(*this, where() + "/" + name);
    }

    Step first() const
    {
        const pugi::xml_node next = plat::firstChildNode(m_node);
        if (!m_node)
            fail("the element " + where() + " is missing");
        if (!next || next.type() != pugi::node_element)
            fail("the element " + where() + " has no child element");
        return Step(*this, next);
    }

    std::string text(const char* name) const
    {
        try {
            return plat::nodeText(m_node ? plat::childElement(m_node, name) : pugi::xml_node());
        } catch (const plat::XmlError&) {
            fail("the element " + where() + "/" + name + " holds elements where a text is expected");
        }
    }

    pugi::xml_node node() const { return m_node; }

private:
    // A step to a child element of the step's node.
    Step(const Step& from, pugi::xml_node node)
        : m_node(node), m_start(from.m_start), m_prefix(from.m_prefix), m_source(from.m_source)
    {
    }
    // A step to an element that is not there.
    Step(const Step& from, std::string missing)
        : m_start(from.m_start), m_prefix(from.m_prefix), m_missing(std::move(missing)), m_source(from.m_source)
    {
    }

    std::string where() const
    {
        if (!m_node)
            return m_missing;
        std::string path = m_node.name();
        for (pugi::xml_node n = m_node; n != m_start; ) {
            n = n.parent();
            path = std::string(n.name()) + "/" + path;
        }
        return m_prefix + path;
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw plat::XmlError("XML-файл «" + m_source + "» не является файлом визита: в нём нет ожидаемых элементов. "
                                 "Подробности записаны в файл Error.log.",
                             "The XML file '" + m_source + "' is not a visit record of the expected layout: " + what
                                 + ".");
    }

    pugi::xml_node m_node;
    pugi::xml_node m_start;
    const char* m_prefix;
    std::string m_missing;
    const std::string& m_source;
};

// Where the listed file's bytes are kept.
constexpr int FileNameBytesRole = Qt::UserRole + 1;

} // namespace

std::string displayedFileName(const std::string& bytes)
{
    return plat::isValidUtf8(bytes) ? bytes : plat::cp1251ToUtf8(bytes);
}

std::string RebuildXMLDate(const std::string& text)
{
    // Blanks before the digits are allowed, as the date parser allows them.
    auto piece = [&](size_t first, size_t count, int& value) {
        const std::string s = characters(text, first, count);
        const size_t digits = s.find_first_not_of(' ');
        if (digits == std::string::npos)
            return false;
        value = 0;
        for (size_t i = digits; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            value = value * 10 + (s[i] - '0');
        }
        return true;
    };
    int year, month, day;
    plat::TDateTime date;
    if (!piece(1, 4, year) || !piece(6, 2, month) || !piece(9, 2, day) || !plat::tryEncodeDate(year, month, day, date))
        return std::string();
    return plat::fullDateToStr(date);
}

void ReadXMLAnkety(const plat::XmlDocument& document, ISNAnkety* ankety, const std::string& source)
{
    const pugi::xml_node rootNode = document.documentElement();
    const Step root(rootNode, "", source);
    const Step visit = root.child("DATAMAIN").first();
    const Step patient = visit.first().first();

    const std::string surname = patient.text("Surname");
    const std::string name = patient.text("Name");
    const std::string patronymic = patient.text("Patronymic");
    const std::string number = patient.text("N_POL");
    const std::string birthDate = patient.text("DateOfBirth");
    const std::string sex = patient.text("Sex");

    ISNPersonalData* personal = ankety->getPersonalData();
    personal->setFIO(surname + " " + name + " " + patronymic);
    personal->setNum(number);
    personal->setBirthDate(RebuildXMLDate(birthDate));
    if (!sex.empty())
        personal->setSex(characters(sex, 1, 1));

    personal->setGD(visit.child("DOC_HCVisit").first().text("UGUID"));

    ISNAntropometry* antropometry = ankety->getAntropometry();
    const Step indices = visit.child("DOC_HealthStateIndices");
    for (pugi::xml_node entry : indices.node().children()) {
        if (entry.type() != pugi::node_element)
            continue;
        const Step index(entry, "DOC_HealthStateIndices/", source);
        const std::string code = index.text("HealthIndex");
        if (code == IndexHeight)
            antropometry->setHeight(index.text("RiskFactorValue"));
        else if (code == IndexWeight)
            antropometry->setWeight(index.text("RiskFactorValue"));
        else if (code == IndexBedro)
            antropometry->setBedro(index.text("RiskFactorValue"));
        else if (code == IndexTalia)
            antropometry->setTalia(index.text("RiskFactorValue"));
    }
}

// ------------------------------------------------------------ TFormLoadXML

TFormLoadXML::TFormLoadXML(QWidget* owner, TSNAnketyBase* base) : QDialog(owner), m_pBase(base)
{
    setObjectName(QStringLiteral("FormLoadXML"));
    setWindowTitle(QStringLiteral("Загрузка из XML файла"));
    setModal(true);
    setSizeGripEnabled(true);

    Label1 = named(new QLabel(QStringLiteral("Каталог XML документов"), this), "Label1");
    EditFolder = named(new QLineEdit(this), "EditFolder");
    Label1->setBuddy(EditFolder);
    ButtonOpen = named(new QPushButton(QStringLiteral("Считать файлы"), this), "ButtonOpen");
    ListBoxXMLFile = named(new QListWidget(this), "ListBoxXMLFile");
    ButtonProcess = named(new QPushButton(QStringLiteral("Обработать"), this), "ButtonProcess");
    ButtonOpen->setAutoDefault(false);
    ButtonProcess->setAutoDefault(false);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(EditFolder, 1);
    folderRow->addWidget(ButtonOpen);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonProcess);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(folderRow);
    layout->addWidget(ListBoxXMLFile, 1);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(ButtonOpen, &QPushButton::clicked, this, &TFormLoadXML::ButtonOpenClick);
    connect(ButtonProcess, &QPushButton::clicked, this, &TFormLoadXML::ButtonProcessClick);

    FormCreate();
}

void TFormLoadXML::FormCreate()
{
    LoadExchangeSettings(xmlDocument);
    EditFolder->setText(QString::fromStdString(ReadExchangeSetting(xmlDocument, g_ExchangeInput)));
    ButtonOpenClick();
}

void TFormLoadXML::ButtonOpenClick()
{
    ListBoxXMLFile->clear();
    for (const std::string& name : plat::findFiles(EditFolder->text().toStdString() + XmlFilePattern)) {
        // The name is kept as the file system gave its bytes, for opening;
        // what is shown is readable also when the bytes are not UTF-8
        // (archives from Windows systems name files in Windows-1251).
        auto* item = new QListWidgetItem(QString::fromStdString(displayedFileName(name)), ListBoxXMLFile);
        item->setData(FileNameBytesRole, QByteArray::fromStdString(name));
    }
}

std::string TFormLoadXML::listedFileName(int index) const
{
    const QListWidgetItem* item = ListBoxXMLFile->item(index);
    const QVariant bytes = item->data(FileNameBytesRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : item->text().toStdString();
}

void TFormLoadXML::ButtonProcessClick()
{
    plat::ModalResultScope closesWithOk(this, QDialog::Accepted);
    const std::string folderText = EditFolder->text().toStdString();
    const std::string base = folderText + g_XMLImportTable;

    // The previous database of the folder goes (found as the table access
    // finds table files, without regard to case), each file under its
    // table's lock, so that no other operator's statement is under way on
    // it; one that cannot be removed stops the import with its reason.
    const size_t slash = base.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    const std::string tableFile = base.substr(folder.size()) + ".dbf";
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string found = plat::findTableFile(folder.empty() ? std::string("./") : folder, tableFile);
        if (found.empty())
            break;
        plat::dbRemoveTableFile(found);
    }

    // An empty input folder is the current folder, where the files were
    // listed.
    m_pBase->setFolder(folder.empty() ? std::string("./") : folder);
    m_pBase->CreateTable(AnketyTableName(base));
    m_pBase->Open(g_XMLImportFile);

    auto ankety = std::make_unique<TSNAnkety>();
    for (int i = 0; i < ListBoxXMLFile->count(); ++i) {
        ankety->getPersonalData()->Clear();
        ankety->getAntropometry()->Clear();
        const std::string file = folderText + listedFileName(i);
        xmlDocument.load(file);
        ReadXMLAnkety(xmlDocument, ankety.get(), file);
        // A row the table refuses is reported once the table is free; the
        // next file goes in.
        if (!m_pBase->Insert(ankety.get()))
            ShowStoreWriteError(this, m_pBase->lastWriteError());
    }
}
