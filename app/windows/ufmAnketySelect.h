#pragma once
// The list of the open database's questionnaires: one row per
// questionnaire, in the table's stored order, embedded in the main
// window's client area. A row keeps the questionnaire's record
// identifier as a hidden eighth text; that text is the only link from a
// row to its table row.
#include <cstdint>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QWidget>

class ISNAnkety;
class QTableView;
class TMainForm;
class TSNAnketyBase;

// The rows of the list, read once per refresh. A row keeps the values the
// store filled in and writes its texts when they are shown.
class TAnketyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int32_t id = 0;
        int32_t num = 0;
        double birthDate = 0;
        double dateOpr = 0;
        std::string fio;
        std::string sex;
        std::string timeOpr;
    };

    // The visible columns: "№" and six sub-items.
    static constexpr int ColumnCount = 7;
    // Sub-item 1 is the full name.
    static constexpr int FioSubItem = 1;
    // Sub-item 6 (the eighth text of a row) is the record identifier.
    static constexpr int IdSubItem = 6;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<Row> rows);
    void clear();
    int count() const { return static_cast<int>(m_rows.size()); }
    // The caption of a row ("№": its running number from 1).
    std::string caption(int row) const;
    // Sub-item texts 0 to 6 of a row: number, full name, birth date, sex,
    // survey date, survey time, record identifier.
    std::string subItem(int row, int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
};

class TAnketySelectForm : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, switched to the editor after an edit; parent:
    // the panel the list is placed in (the owner when none is given).
    explicit TAnketySelectForm(TMainForm* owner, QWidget* parent = nullptr);
    ~TAnketySelectForm() override;

    QTableView* AnketyListView;

    void setFolder(const std::string& folder) { m_strFolder = folder; }
    void setAnkety(ISNAnkety* ankety) { m_pAnkety = ankety; }
    void setAnketyBase(TSNAnketyBase* base) { m_pAnketyBase = base; }
    void setFileName(const std::string& fileName) { m_strFileName = fileName; }

    // Reads every questionnaire of the table anew; no row is selected
    // afterwards.
    void RefreshList();
    // The record identifier of the selected row; 0 without a selection.
    int getSelectedID() const;
    // Loads the selected questionnaire into the main window's
    // questionnaire and switches the window to the editor.
    void EditSelected();
    void LoadAnkety(int id);
    void AnketyListViewDblClick();

    // The rows as they are listed (the export walks them).
    int itemCount() const { return m_model.count(); }
    std::string itemCaption(int row) const { return m_model.caption(row); }
    std::string itemSubItem(int row, int index) const { return m_model.subItem(row, index); }
    // Selects one row, or none with -1 (as the user's click does).
    void selectRow(int row);
    int selectedRow() const;

private:
    std::string m_strFileName;
    std::string m_strFolder;
    ISNAnkety* m_pAnkety = nullptr;
    TMainForm* m_pMainForm;
    TSNAnketyBase* m_pAnketyBase = nullptr;
    TAnketyListModel m_model;
};
