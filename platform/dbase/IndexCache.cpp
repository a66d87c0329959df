#include "platform/dbase/IndexCache.h"

namespace plat::dbf {

namespace {
constexpr size_t kMaxTables = 16;
}

bool indexable(const Field& field)
{
    return field.type == 'N' || field.type == 'F' || field.type == 'D';
}

bool indexKey(const Field& field, const char* record, double& key, std::string_view table)
{
    std::string_view raw(record + field.offset, field.width);
    Context ctx{table, field.name};
    if (field.type == 'D')
        return decodeDate(raw, key, ctx);
    return decodeNumber(raw, key, ctx);
}

IndexCache& IndexCache::instance()
{
    static IndexCache cache;
    return cache;
}

IndexCache::Entry* IndexCache::valid(const Stamp& stamp)
{
    auto it = m_entries.find({stamp.device, stamp.inode});
    if (it == m_entries.end())
        return nullptr;
    if (!(it->second.stamp == stamp)) {
        m_entries.erase(it);
        return nullptr;
    }
    it->second.lastUse = ++m_clock;
    return &it->second;
}

ColumnIndex* IndexCache::column(const Stamp& stamp, int column)
{
    Entry* e = valid(stamp);
    if (!e)
        return nullptr;
    auto c = e->columns.find(column);
    return c == e->columns.end() ? nullptr : &c->second;
}

bool IndexCache::lookup(const Stamp& stamp, int column, double key, std::vector<uint32_t>& rows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ColumnIndex* index = this->column(stamp, column);
    if (!index)
        return false;
    rows.clear();
    auto [from, to] = index->equal_range(key);
    for (auto it = from; it != to; ++it)
        rows.push_back(it->second);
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
    any = !index->empty();
    if (any)
        max = index->rbegin()->first;
    return true;
}

void IndexCache::put(const Stamp& stamp, int column, ColumnIndex index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = valid(stamp);
    if (!e) {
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
    e->columns[column] = std::move(index);
}

void IndexCache::update(const Stamp& before, const Stamp& after, const Layout& layout, std::string_view table,
                        const std::vector<RowChange>& changes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry* e = valid(before);
    if (!e)
        return;
    try {
        for (auto& [column, index] : e->columns) {
            const Field& field = layout.fields[size_t(column)];
            for (const RowChange& change : changes) {
                double key = 0;
                if (!change.before.empty() && change.before[0] != kDeleted
                    && indexKey(field, change.before.data(), key, table)) {
                    auto [from, to] = index.equal_range(key);
                    for (auto it = from; it != to; ++it)
                        if (it->second == change.row) {
                            index.erase(it);
                            break;
                        }
                }
                if (!change.after.empty() && change.after[0] != kDeleted
                    && indexKey(field, change.after.data(), key, table))
                    index.emplace(key, change.row);
            }
        }
    } catch (const std::exception&) {
        m_entries.erase({before.device, before.inode});
        return;
    }
    e->stamp = after;
}

void IndexCache::forget(dev_t device, ino_t inode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase({device, inode});
}

void IndexCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

} // namespace plat::dbf
