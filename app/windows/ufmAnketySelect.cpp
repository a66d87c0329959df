/*
 * Shows the questionnaires of a database table in a single-selection, read-only table view and
 * lets the user open one in the editor. RefreshList points the store at the folder and file, reads
 * every record through SelectAll, First and Next into plain rows, and hands them to the model in
 * one reset. The model stores numbers and dates as they are and turns them into text only when the
 * view or a caller asks. The record identifier travels as sub-item text, which getSelectedID and
 * EditSelected read back from the selected row and parse. Nothing is read or loaded until
 * setAnketyBase has given a store.
 */
#include "ufmAnketySelect.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include "Main.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/ui/MessageBox.h"

// ---- TAnketyListModel ----

void TAnketyListModel::setRows(std::vector<Row> rows)
{
    // The reset around the swap makes attached views drop every index and selection and ask
    // rowCount again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TAnketyListModel::clear()
{
    // Clearing goes through the same reset, so views see zero rows.
    setRows({});
}

std::string TAnketyListModel::caption(int row) const
{
    // Running numbers start at 1, so row 0 shows "1".
    return plat::intToStr(row + 1);
}

std::string TAnketyListModel::subItem(int row, int index) const
{
    // at() throws for a row outside the list; data() checks the row before calling here.
    const Row& r = m_rows.at(static_cast<size_t>(row));
    // The index is a sub-item, one less than the view column: column 3 asks for sub-item 2, the
    // birth date.
    switch (index) {
    case 0: return plat::intToStr(r.num);
    case FioSubItem: return r.fio;
    case 2: return plat::formatDateTime("dd/mm/yyyy", r.birthDate);
    case 3: return r.sex;
    case 4: return plat::formatDateTime("dd/mm/yyyy", r.dateOpr);
    case 5: return r.timeOpr;
    case IdSubItem: return plat::intToStr(r.id);
    // Any index above 6 yields an empty text.
    default: return {};
    }
}

int TAnketyListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

int TAnketyListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TAnketyListModel::data(const QModelIndex& index, int role) const
{
    // Only display text is given; other roles fall back to the view's defaults.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count())
        return {};
    // Column c above 0 maps to sub-item c-1, so the identifier (sub-item 6) would be column 7,
    // past ColumnCount, and is never shown.
    const std::string text = index.column() == 0 ? caption(index.row()) : subItem(index.row(), index.column() - 1);
    return QString::fromStdString(text);
}

QVariant TAnketyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[ColumnCount] = {"№",   "Номер ИБ", "ФИО", "Дата рождения",
                                                      "Пол", "Дата",     "Время"};
    // The bounds check keeps the index inside the seven captions.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(captions[section]);
}

// ---- TAnketySelectForm ----

TAnketySelectForm::TAnketySelectForm(TMainForm* owner, QWidget* parent)
    : QWidget(parent ? parent : owner), m_pMainForm(owner), m_model(this)
{
    setObjectName(QStringLiteral("AnketySelectForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    AnketyListView = new QTableView(this);
    AnketyListView->setObjectName(QStringLiteral("AnketyListView"));
    AnketyListView->setModel(&m_model);
    AnketyListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    AnketyListView->setSelectionMode(QAbstractItemView::SingleSelection);
    AnketyListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AnketyListView->setShowGrid(true);
    AnketyListView->setWordWrap(false);
    AnketyListView->setTabKeyNavigation(false);
    AnketyListView->verticalHeader()->hide();
    // Every row has the same height, so a long list costs nothing to lay out.
    AnketyListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    AnketyListView->horizontalHeader()->setHighlightSections(false);
    AnketyListView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // "MS Sans Serif" where it is installed, else a face of Arial's metrics.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(13);
    AnketyListView->setFont(font);
    // Row height is the font height plus 4 pixels: a 15-pixel font gives 19-pixel rows.
    AnketyListView->verticalHeader()->setDefaultSectionSize(AnketyListView->fontMetrics().height() + 4);
    QPalette pal = AnketyListView->palette();
    pal.setColor(QPalette::Base, Qt::white);
    AnketyListView->setPalette(pal);
    // Pixel widths in column order, 630 in all.
    static const int widths[TAnketyListModel::ColumnCount] = {30, 80, 220, 115, 40, 75, 70};
    for (int c = 0; c < TAnketyListModel::ColumnCount; ++c)
        AnketyListView->setColumnWidth(c, widths[c]);
    layout->addWidget(AnketyListView);

    // The handler ignores the clicked index and edits whatever row is selected.
    connect(AnketyListView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { AnketyListViewDblClick(); });

    // The main window's pop-up menu; a right click selects the row under
    // the pointer first, as the system's list view does.
    AnketyListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AnketyListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = AnketyListView->indexAt(pos);
        // A click outside the rows leaves the selection as it was.
        if (index.isValid())
            selectRow(index.row());
        // The menu appears only when there is a main form with a menu; the point is mapped from
        // viewport to screen coordinates.
        if (m_pMainForm && m_pMainForm->PopupMenu1)
            m_pMainForm->PopupMenu1->popup(AnketyListView->viewport()->mapToGlobal(pos));
    });
}

TAnketySelectForm::~TAnketySelectForm() = default;

void TAnketySelectForm::RefreshList()
{
    // Without a store the list keeps its rows.
    if (!m_pAnketyBase)
        return;
    // An error while the database opens leaves the previous rows.
    m_pAnketyBase->setFolder(m_strFolder);
    m_pAnketyBase->Open(m_strFileName);

    std::vector<TAnketyListModel::Row> rows;
    // A refresh mostly finds about as many rows as the list held.
    rows.reserve(static_cast<size_t>(m_model.count()));
    // The clear comes after the reserve, which reads the old count.
    m_model.clear();
    // One questionnaire is reused for every record: First and Next fill it, and data points into
    // it, so each read refreshes the fields copied below.
    TSNAnkety local;
    ISNAnkety* ankety = &local;
    ISNPersonalData* data = local.getPersonalData();
    m_pAnketyBase->SelectAll();
    // A table that cannot be read leaves the list empty, and says why.
    if (const plat::Error* e = m_pAnketyBase->lastSelectError()) {
        plat::logError(*e);
        plat::showMessage("SelectAnketyInfo - " + plat::operatorText(*e));
    }
    // First returns false on an empty table, leaving no rows.
    for (bool more = m_pAnketyBase->First(ankety); more; more = m_pAnketyBase->Next(ankety)) {
        TAnketyListModel::Row& row = rows.emplace_back();
        row.id = local.getID();
        row.num = data->getNum();
        row.fio = data->getFIO();
        row.birthDate = data->getBirthDate();
        row.sex = data->getSex();
        row.dateOpr = data->getDateOpr();
        row.timeOpr = data->getTimeOpr();
    }
    // One reset for the whole list rather than an insertion per record.
    m_model.setRows(std::move(rows));
    AnketyListView->clearSelection();
    // With no selection and no current index, getSelectedID returns 0 until the user picks a row.
    AnketyListView->setCurrentIndex({});
}

int TAnketySelectForm::selectedRow() const
{
    const QModelIndexList selected = AnketyListView->selectionModel()->selectedRows();
    // Single selection means at most one selected row.
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void TAnketySelectForm::selectRow(int row)
{
    // Any row out of range, -1 included, clears the selection.
    if (row < 0 || row >= m_model.count()) {
        AnketyListView->clearSelection();
        AnketyListView->setCurrentIndex({});
        return;
    }
    AnketyListView->selectRow(row);
}

int TAnketySelectForm::getSelectedID() const
{
    const int row = selectedRow();
    if (row < 0)
        return 0;
    // The identifier comes back from its own text: 42 is shown as "42" and parsed to 42.
    return plat::strToInt(m_model.subItem(row, TAnketyListModel::IdSubItem));
}

void TAnketySelectForm::EditSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const int id = plat::strToInt(m_model.subItem(row, TAnketyListModel::IdSubItem));
    // Loading comes first, so the questionnaire and editor show the new record.
    LoadAnkety(id);
    // Without a main form the record is loaded but the window does not switch.
    if (m_pMainForm) {
        m_pMainForm->ShowAnkety();
        m_pMainForm->ShowEditor();
    }
}

void TAnketySelectForm::LoadAnkety(int id)
{
    if (m_pAnketyBase)
        m_pAnketyBase->Load(id, m_pAnkety);
}

void TAnketySelectForm::AnketyListViewDblClick()
{
    EditSelected();
}
