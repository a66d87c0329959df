#pragma once
// Process-wide lookup cache of the table access: for a table file and a
// NUMBER or DATE column, the rows of each value, so that "where ID = n"
// and "max(ID)" need not read a large table from end to end. An entry is
// used only while the file's stamp (inode, size, time of change, row
// count, change counter) is the one it was built for; this process's own
// writes keep it up to date, anything else makes it be rebuilt. Rows found
// through it are checked against the file before use. Internal.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dbase/DbfFile.h"

namespace plat::dbf {

using ColumnIndex = std::multimap<double, uint32_t>;

// A row as it was and as it is after a write; an empty text is "no row"
// (before an append) or "deleted".
struct RowChange {
    uint32_t row = 0;
    std::string before;
    std::string after;
};

// Whether a column can be indexed, and its key in a record (false: empty).
bool indexable(const Field& field);
bool indexKey(const Field& field, const char* record, double& key, std::string_view table);

class IndexCache {
public:
    static IndexCache& instance();

    bool lookup(const Stamp& stamp, int column, double key, std::vector<uint32_t>& rows);
    bool has(const Stamp& stamp, int column);
    // false: no valid index; otherwise any = whether the column holds a value.
    bool maximum(const Stamp& stamp, int column, bool& any, double& max);
    void put(const Stamp& stamp, int column, ColumnIndex index);
    // Applies a write of this process; drops the entry when it was stale.
    void update(const Stamp& before, const Stamp& after, const Layout& layout, std::string_view table,
                const std::vector<RowChange>& changes);
    void forget(dev_t device, ino_t inode);
    void clear();

private:
    struct Entry {
        Stamp stamp;
        std::map<int, ColumnIndex> columns;
        uint64_t lastUse = 0;
    };
    Entry* valid(const Stamp& stamp);
    ColumnIndex* column(const Stamp& stamp, int column);
    std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, Entry> m_entries;
    uint64_t m_clock = 0;
};

} // namespace plat::dbf
