#pragma once
// Process-wide lookup cache of the table access: for a table file and a
// NUMBER or DATE column, the rows of each value, so that "where ID = n"
// and "max(ID)" need not read a large table from end to end. An entry is
// used only while the file's stamp (inode, size, time of change, row
// count, change counter) is the one it was built for; this process's own
// writes keep it up to date, anything else makes it be rebuilt. Rows found
// through it are checked against the file before use. Internal.
#include <cstdint>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dbase/DbfFile.h"

namespace plat::dbf {

// The rows of each value of one column. A value that is a whole number in
// the 32-bit range (an ID, a date's day number) takes 8 bytes: the values
// of a table this program makes are all such. Any other value (fractions,
// numbers beyond that range, -0) goes to a map of its own. Entries are
// sorted by value; a removed entry is marked and left in place until
// marked ones make up half of the vector, so that a delete costs no move
// of the entries after it.
class ColumnIndex {
public:
    // Adds in any order; finish() must come before the first lookup.
    void add(double key, uint32_t row);
    void finish();
    void reserve(size_t rows);
    // Keeps the order (for changes after finish()).
    void insert(double key, uint32_t row);
    void erase(double key, uint32_t row);
    void find(double key, std::vector<uint32_t>& rows) const;
    bool maximum(double& max) const;
    void clear();
    size_t bytes() const;

private:
    struct Entry {
        int32_t key;
        uint32_t row;
    };
    static constexpr uint32_t kRemoved = UINT32_MAX;
    static bool small(double key, int32_t& out);
    std::vector<Entry>::iterator lowerBound(int32_t key);
    std::vector<Entry>::const_iterator lowerBound(int32_t key) const;
    void compact();
    std::vector<Entry> m_small;
    std::multimap<double, uint32_t> m_other;
    size_t m_removed = 0;
    bool m_sorted = true;
};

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
// The same from the field's bytes alone.
bool indexKey(const Field& field, std::string_view raw, double& key, std::string_view table);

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
