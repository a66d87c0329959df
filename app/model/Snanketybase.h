#pragma once
// The questionnaire store: the questionnaires of one database, a dBase
// table of 174 columns in a folder, moved whole between a table row and
// the questionnaire model. It never checks values: it hands texts to the
// model's setters, ignores their results and writes what the getters
// return.
//
// A refused insert or update writes "Error.log" in the current folder
// (Windows-1251, CR LF; only the latest failure) and shows the error box
// ("Сонарис", stop icon, OK) owned by the window given to setOwner. An
// insert is refused the same way, with a box of its own, when the table's
// largest ID leaves no next one.
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ISNAnketyBase.h"
#include "platform/dbase/Database.h"

class QWidget;

// The table name of a database file: the last path component with the
// first ".dbf" (any letter case) removed: ".../anketa.dbf" -> "anketa",
// "BASE.DBF" -> "BASE", "a.dbf.dbf" -> "a.dbf", "anketa" -> "anketa".
std::string AnketyTableName(const std::string& fileName);

class TSNAnketyBase : public ISNAnketyBase {
public:
    TSNAnketyBase();
    ~TSNAnketyBase();
    TSNAnketyBase(const TSNAnketyBase&) = delete;
    TSNAnketyBase& operator=(const TSNAnketyBase&) = delete;

    void setFolder(std::string folder) override;
    bool Open(std::string fileName) override;
    bool Close() override;
    bool isOpen() override;
    void SelectAll() override;
    bool First(ISNAnkety*& ankety) override;
    bool Next(ISNAnkety*& ankety) override;
    bool Load(int32_t id, ISNAnkety*& ankety) override;
    bool Insert(ISNAnkety* ankety) override;
    bool Update(ISNAnkety* ankety) override;
    bool Delete(int32_t id) override;

    // Creates an empty questionnaire table of that name (used unchanged)
    // in the folder; always true. Errors propagate (the table exists, ...).
    bool CreateTable(std::string name);

    // The window that owns the error box (may be null).
    void setOwner(QWidget* owner);

private:
    void ListFill(ISNAnkety* ankety);
    // The table name as it stands in a statement.
    std::string tableInSql() const;
    // Error.log and the error box of a refused write; command empty for an insert.
    void ReportWriteError(const std::string& message, const std::string& command);
    // The same with the box's own text.
    void ReportWriteError(const std::string& message, const std::string& command, const std::string& box);

    std::string m_strFolder;
    std::string m_strTable;
    std::unique_ptr<plat::DbConnection> m_pConnection;
    std::unique_ptr<plat::DbQuery> m_pQuery;
    QPointer<QWidget> m_pOwner;
    // The positions of the fields a reader reads by name, in the order it
    // reads them (-1: not found yet), in the result columns they were
    // found in: results with the same columns take them by position.
    class FieldPositions {
    public:
        // Starts the reads of a row of q, a reader of n fields.
        void start(const plat::DbQuery& q, size_t n);
        // The next field of the reader: by its position, or found by name.
        plat::DbField next(plat::DbQuery& q, std::string_view name)
        {
            int& position = m_positions.at(m_read++);
            return position >= 0 ? q.field(position) : find(q, name, position);
        }

    private:
        plat::DbField find(plat::DbQuery& q, std::string_view name, int& position);

        std::shared_ptr<const void> m_columns;
        std::vector<int> m_positions;
        size_t m_read = 0;
    };
    FieldPositions m_loadFields; // Load's
    FieldPositions m_listFields; // ListFill's
    FieldPositions m_insertFields; // Insert's
};
