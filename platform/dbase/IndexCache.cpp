/*
 * Keeps sorted indexes of numeric and date columns for each table file, and answers lookups by
 * value and the maximum from them. ColumnIndex holds whole keys in the 32-bit range as (key, row)
 * pairs in a sorted vector, and every other key in a multimap. It is filled with add(), made
 * searchable by finish(), and then kept in order by insert() and erase(). IndexCache is one
 * process-wide object holding up to 16 tables keyed by device and inode. Each public method takes
 * the mutex, and valid() drops an entry whose stamp no longer matches. update() moves an entry
 * from the stamp before a write of this process to the stamp after it.
 */
#include "platform/dbase/IndexCache.h"

#include <algorithm>
#include <cmath>

namespace plat::dbf {

namespace {
// Tables held at once; put() drops the least recently used one to make room for another.
constexpr size_t kMaxTables = 16;
}

bool indexable(const Field& field)
{
    // Only types 'N', 'F' and 'D': indexKey reads each of them as one double, through decodeDate
    // or decodeNumber.
    return field.type == 'N' || field.type == 'F' || field.type == 'D';
}

bool indexKey(const Field& field, const char* record, double& key, std::string_view table)
{
    // The field's width bytes at its offset, so record must hold at least offset plus width bytes.
    return indexKey(field, std::string_view(record + field.offset, field.width), key, table);
}

bool indexKey(const Field& field, std::string_view raw, double& key, std::string_view table)
{
    Context ctx{table, field.name};
    // A DATE key is the day value decodeDate gives, and any other field is read as a number. Both
    // return false for an empty field and throw for a malformed one, which update() catches to
    // drop the table.
    if (field.type == 'D')
        return decodeDate(raw, key, ctx);
    return decodeNumber(raw, key, ctx);
}

bool ColumnIndex::small(double key, int32_t& out)
{
    if (!(key >= -2147483648.0 && key <= 2147483647.0))
        return false; // also NaN
    auto whole = int32_t(key);
    // Fractions and -0 go to the map. 2.5 truncates to 2, which differs from it. -0 compares equal
    // to 0, so its sign bit is tested to keep it apart.
    if (double(whole) != key || (key == 0 && std::signbit(key)))
        return false;
    out = whole;
    return true;
}

// The first entry not below key.
std::vector<ColumnIndex::Entry>::iterator ColumnIndex::lowerBound(int32_t key)
{
    // Binary search, valid only while m_small is sorted; a removed entry keeps its key, so marking
    // it does not break the order.
    return std::lower_bound(m_small.begin(), m_small.end(), key, [](const Entry& e, int32_t k) { return e.key < k; });
}

std::vector<ColumnIndex::Entry>::const_iterator ColumnIndex::lowerBound(int32_t key) const
{
    return std::lower_bound(m_small.begin(), m_small.end(), key, [](const Entry& e, int32_t k) { return e.key < k; });
}

void ColumnIndex::add(double key, uint32_t row)
{
    int32_t k = 0;
    // Keys are appended in any order; a key below the last one clears m_sorted (5 then 3 does),
    // leaving the sort to finish().
    if (!small(key, k)) {
        m_other.emplace(key, row);
        return;
    }
    if (!m_small.empty() && k < m_small.back().key)
        m_sorted = false;
    m_small.push_back({k, row});
}

void ColumnIndex::finish()
{
    // Sorts by key and, within equal keys, by row, and only when an add broke the order.
    if (!m_sorted)
        std::sort(m_small.begin(), m_small.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key || (a.key == b.key && a.row < b.row); });
    m_sorted = true;
    // Spare room beyond an eighth of the size is released: 800 entries in room for 1024 leave 224
    // spare, above 100, so the vector shrinks.
    if (m_small.capacity() - m_small.size() > m_small.size() / 8)
        m_small.shrink_to_fit();
}

void ColumnIndex::reserve(size_t rows)
{
    m_small.reserve(rows);
}

void ColumnIndex::insert(double key, uint32_t row)
{
    int32_t k = 0;
    if (!small(key, k)) {
        m_other.emplace(key, row);
        return;
    }
    // A key not below the last is appended with no move; any other key goes to its place by binary
    // search.
    if (m_small.empty() || k >= m_small.back().key) {
        m_small.push_back({k, row});
        return;
    }
    auto at = lowerBound(k);
    // A removed entry of the same value is taken again.
    for (auto it = at; it != m_small.end() && it->key == k; ++it)
        if (it->row == kRemoved) {
            it->row = row;
            --m_removed;
            return;
        }
    // With no removed slot of this key, the entry goes before the first equal key, and every entry
    // after it moves.
    m_small.insert(at, {k, row});
}

void ColumnIndex::erase(double key, uint32_t row)
{
    int32_t k = 0;
    if (!small(key, k)) {
        // Only the first map entry of this value and row is removed.
        auto [from, to] = m_other.equal_range(key);
        for (auto it = from; it != to; ++it)
            if (it->second == row) {
                m_other.erase(it);
                break;
            }
        return;
    }
    // Marks the entry rather than removing it, so the entries after it are not moved.
    for (auto it = lowerBound(k); it != m_small.end() && it->key == k; ++it)
        if (it->row == row) {
            it->row = kRemoved;
            ++m_removed;
            break;
        }
    // The last entry is never a removed one (see maximum).
    while (!m_small.empty() && m_small.back().row == kRemoved) {
        m_small.pop_back();
        --m_removed;
    }
    // Compacts once more than 64 are marked and they exceed half: 65 marked of 100 entries
    // compacts, 65 of 200 does not.
    if (m_removed > 64 && m_removed * 2 > m_small.size())
        compact();
}

void ColumnIndex::compact()
{
    // remove_if keeps the order of the entries it keeps, so the vector stays sorted.
    m_small.erase(std::remove_if(m_small.begin(), m_small.end(), [](const Entry& e) { return e.row == kRemoved; }),
                  m_small.end());
    m_removed = 0;
}

void ColumnIndex::find(double key, std::vector<uint32_t>& rows) const
{
    rows.clear();
    int32_t k = 0;
    // A key of -0 fails small() but leaves k at 0, so 0 and -0 both search the vector for 0. The
    // map's equal_range treats -0 and 0 as equal, so it adds either kind.
    if (small(key, k) || key == 0) {
        for (auto it = lowerBound(k); it != m_small.end() && it->key == k; ++it)
            if (it->row != kRemoved)
                rows.push_back(it->row);
    }
    // -0 and 0 are the same value, kept apart.
    auto [from, to] = m_other.equal_range(key);
    for (auto it = from; it != to; ++it)
        rows.push_back(it->second);
}

bool ColumnIndex::maximum(double& max) const
{
    // The last entry is never a removed one.
    bool any = !m_small.empty();
    if (any)
        max = m_small.back().key;
    // Once sorted, the vector's last key is its largest; the map's largest key replaces it only
    // when greater.
    if (!m_other.empty() && (!any || m_other.rbegin()->first > max)) {
        max = m_other.rbegin()->first;
        any = true;
    }
    return any;
}

void ColumnIndex::clear()
{
    m_small.clear();
    m_other.clear();
    m_removed = 0;
    m_sorted = true;
}

size_t ColumnIndex::bytes() const
{
    // An estimate: the vector's whole capacity at 8 bytes an entry, and 48 bytes counted for each
    // map entry.
    return m_small.capacity() * sizeof(Entry) + m_other.size() * 48;
}

IndexCache& IndexCache::instance()
{
    // A function-local static, built once on first use.
    static IndexCache cache;
    return cache;
}

IndexCache::Entry* IndexCache::valid(const Stamp& stamp)
{
    // The caller holds m_mutex. An entry whose stamp differs from the given one is stale and is
    // erased at this first use with the new stamp.
    auto it = m_entries.find({stamp.device, stamp.inode});
    if (it == m_entries.end())
        return nullptr;
    if (!(it->second.stamp == stamp)) {
        m_entries.erase(it);
        return nullptr;
    }
    // Each hit takes a new tick of m_clock, which put() compares to find the least recently used
    // table.
    it->second.lastUse = ++m_clock;
    return &it->second;
}

ColumnIndex* IndexCache::column(const Stamp& stamp, int column)
{
    Entry* e = valid(stamp);
    if (!e)
        return nullptr;
    auto c = e->columns.find(column);
    // Null when the table has no valid entry or the column was never put.
    return c == e->columns.end() ? nullptr : &c->second;
}

bool IndexCache::lookup(const Stamp& stamp, int column, double key, std::vector<uint32_t>& rows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ColumnIndex* index = this->column(stamp, column);
    // false means there is no valid index; rows is left untouched.
    if (!index)
        return false;
    index->find(key, rows);
    return true;
}

bool IndexCache::has(const Stamp& stamp, int column)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return this->column(stamp, column) != nullptr;
}

bool IndexCache::maximum(const Stamp& stamp, int column, bool& any, double& max)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ColumnIndex* index = this->column(stamp, column);
    if (!index)
        return false;
    any = index->maximum(max);
    return true;
}

void IndexCache::put(const Stamp& stamp, int column, ColumnIndex index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = valid(stamp);
    if (!e) {
        // valid() has already erased a stale entry of this file, so eviction happens only when 16
        // other tables are held; the one with the smallest lastUse goes.
        if (m_entries.size() >= kMaxTables) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse)
                    oldest = it;
            m_entries.erase(oldest);
        }
        e = &m_entries[{stamp.device, stamp.inode}];
        e->stamp = stamp;
        e->lastUse = ++m_clock;
    }
    // finish() is called here, so an index built with add() alone becomes searchable; it replaces
    // any earlier index of the column.
    index.finish();
    e->columns[column] = std::move(index);
}

void IndexCache::update(const Stamp& before, const Stamp& after, const Layout& layout, std::string_view table,
                        const std::vector<RowChange>& changes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // When the held stamp is not the one before this write, the file changed some other way:
    // valid() has erased the entry and nothing is applied.
    Entry* e = valid(before);
    if (!e)
        return;
    try {
        for (auto& [column, index] : e->columns) {
            const Field& field = layout.fields[size_t(column)];
            for (const RowChange& change : changes) {
                double key = 0;
                // The old key is erased before the new one is inserted, so a row whose key is
                // unchanged can take back its own removed slot. An empty or deleted record, or an
                // empty field, has no key.
                if (!change.before.empty() && change.before[0] != kDeleted
                    && indexKey(field, change.before.data(), key, table))
                    index.erase(key, change.row);
                if (!change.after.empty() && change.after[0] != kDeleted
                    && indexKey(field, change.after.data(), key, table))
                    index.insert(key, change.row);
            }
        }
    } catch (const std::exception&) {
        // A malformed field leaves the indexes half updated, so the table's whole entry is
        // dropped.
        m_entries.erase({before.device, before.inode});
        return;
    }
    // The entry now matches the file as it is after the write.
    e->stamp = after;
}

void IndexCache::forget(dev_t device, ino_t inode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops the table whatever its stamp.
    m_entries.erase({device, inode});
}

void IndexCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

} // namespace plat::dbf
