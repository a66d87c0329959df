#pragma once
// The questionnaire store: the questionnaires of one database, a dBase
// table of 174 columns in a folder, moved whole between a table row and
// the questionnaire model. It never checks values: it hands texts to the
// model's setters, ignores their results and writes what the getters
// return.
//
// The store shows no box and writes no log: a refused insert or update
// returns false with the table free again, and keeps what went wrong in
// lastWriteError() for its caller, which shows it (StoreErrorBox.h). So no
// other operator waits on the table while a box is open.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ISNAnketyBase.h"
#include "platform/dbase/Database.h"

// The table name of a database file: the last path component with the
// first ".dbf" (any letter case) removed: ".../anketa.dbf" -> "anketa",
// "BASE.DBF" -> "BASE", "a.dbf.dbf" -> "a.dbf", "anketa" -> "anketa".
std::string AnketyTableName(const std::string& fileName);

// Why the latest Insert or Update returned false: the operator's text, and
// what goes to "Error.log" for it.
struct AnketyWriteError {
    enum class Kind {
        None,     // the latest write was stored, or wrote nothing (ID 0)
        Refused,  // the table refused the row or a statement
        NoFreeId, // the table's largest ID leaves no next one
        NotFound, // no row has the questionnaire's ID (another operator deleted
                  // it); nothing was written and nothing is to be logged
    };
    Kind kind = Kind::None;
    std::string operatorText;               // what the box says
    std::string headline;                   // the log's headline; empty: nothing to log
    std::string detail;                     // technical detail, the log's "Описание - "
    std::vector<std::string> furtherLines;  // "Команда - " and the statement that failed
};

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

    // Why the latest SelectAll left the cursor closed (the list empty);
    // null when it opened or had no table to open.
    const plat::Error* lastSelectError() const { return m_selectError ? &*m_selectError : nullptr; }

    // What made the latest Insert or Update return false (Kind::None after
    // one that stored, and after an update of ID 0).
    const AnketyWriteError& lastWriteError() const { return m_lastWriteError; }

private:
    void ListFill(ISNAnkety* ankety);
    // The table name as it stands in a statement.
    std::string tableInSql() const;
    // Keeps a refused write for the caller; command empty for an insert.
    void keepWriteError(AnketyWriteError::Kind kind, const std::string& detail, const std::string& command,
                        const std::string& text);

    std::string m_strFolder;
    std::string m_strTable;
    std::unique_ptr<plat::DbConnection> m_pConnection;
    std::unique_ptr<plat::DbQuery> m_pQuery;
    AnketyWriteError m_lastWriteError;
    std::optional<plat::Error> m_selectError;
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
