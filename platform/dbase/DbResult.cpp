#include "platform/dbase/DbResult.h"

namespace plat {

using dbf::Field;

const char* DbQuery::Impl::bytes(uint32_t row, uint32_t offset, uint32_t width)
{
    if (!file)
        return computed.data() + offset;
    if (row < bufFirst || row >= bufFirst + bufCount)
        load(row);
    if (spans && offset > 0 && (offset < bufFrom || offset + width > bufTo)) {
        // A field the pass had not read before: from this row on the
        // rows are read whole. The fields of this row read before came
        // from the spans, so the whole row must still hold them: a row
        // another program changed in between is refused, never handed
        // out half from before and half from after its change.
        const uint32_t from = bufFrom, to = bufTo;
        const std::string before(bufferRow(row - bufFirst), size_t(1 + to - from));
        wholeRows = true;
        chunkRows = db::rowsPerChunk(*layout);
        db::ReadLock lock(*file);
        readChunk(row, std::min<uint32_t>(chunkRows, end - row));
        const char* whole = bufferRow(row - bufFirst);
        if (whole[0] != before[0] || std::memcmp(whole + from, before.data() + 1, to - from) != 0)
            throw DbFileError("Таблица «" + table + "» изменена другой программой во время чтения. "
                              "Повторите действие.",
                              "Row " + std::to_string(row + 1) + " of " + dbf::tableForLog(table, file->path())
                                  + " was changed by another program while it was read.");
    }
    const char* r = bufferRow(row - bufFirst);
    return offset == 0 || !spans ? r + offset : r + 1 + (offset - bufFrom);
}

void DbQuery::Impl::load(uint32_t row)
{
    uint32_t n = 1;
    bool inSpans = false;
    if (allRows && readsWhole()) {
        db::ReadLock lock(*file);
        readChunk(0, end);
        return;
    }
    if (allRows) {
        // One row first (a result opened to append or to read one
        // row reads no more), then larger chunks while in order, and
        // from the third such chunk on the spans of what was read.
        if (bufCount > 0 && row == bufFirst + bufCount) {
            chunkRows = std::min(chunkRows * 8, db::rowsPerChunk(*layout));
            ++orderedChunks;
        } else {
            chunkRows = 1;
            orderedChunks = 0;
        }
        n = std::min<uint32_t>(chunkRows, end - row);
        inSpans = orderedChunks >= 2 && !wholeRows && spanTo > 0;
    }
    db::ReadLock lock(*file);
    if (!inSpans || !readSpans(row))
        readChunk(row, n);
}

void DbQuery::Impl::readChunk(uint32_t row, uint32_t n)
{
    if (buffer.size() < size_t(n) * layout->recordLength)
        buffer.resize(size_t(n) * layout->recordLength);
    bufCount = 0;
    spans = false;
    file->readRows(row, n, buffer.data());
    bufFirst = row;
    bufCount = n;
    if (indexColumn >= 0)
        indexChunk();
}

bool DbQuery::Impl::readSpans(uint32_t row)
{
    uint32_t from = spanFrom, to = spanTo;
    if (indexColumn >= 0) {
        const dbf::Field& f = layout->fields[size_t(indexColumn)];
        from = std::min(from, f.offset);
        to = std::max(to, f.offset + f.width);
    }
    const size_t stride = 1 + size_t(to - from);
    if (stride * 4 > layout->recordLength)
        return false;
    const uint32_t window = std::max<uint32_t>(1, uint32_t(db::kMapWindowBytes / layout->recordLength));
    const uint32_t n = std::min<uint32_t>(window, end - row);
    if (buffer.size() < size_t(n) * stride)
        buffer.resize(size_t(n) * stride);
    bufCount = 0;
    if (!file->readRowSpans(row, n, from, to, buffer.data()))
        return false;
    spans = true;
    bufFrom = from;
    bufTo = to;
    bufFirst = row;
    bufCount = n;
    if (indexColumn >= 0)
        indexChunk();
    return true;
}

void DbQuery::Impl::indexChunk()
{
    if (bufFirst > indexedUpTo) {
        indexColumn = -1; // rows left out: no index from this pass
        index.clear();
        return;
    }
    const dbf::Field& f = layout->fields[size_t(indexColumn)];
    if (indexedUpTo == 0)
        index.reserve(end);
    try {
        for (uint32_t i = indexedUpTo - bufFirst; i < bufCount; ++i) {
            const char* rec = bufferRow(i);
            double key = 0;
            std::string_view raw(spans ? rec + 1 + (f.offset - bufFrom) : rec + f.offset, f.width);
            if (rec[0] != dbf::kDeleted && dbf::indexKey(f, raw, key, table))
                index.add(key, bufFirst + i);
        }
    } catch (const DbError&) {
        indexColumn = -1; // the reader of that field will hear of it
        index.clear();
        return;
    }
    indexedUpTo = std::max(indexedUpTo, bufFirst + bufCount);
    if (indexedUpTo == end) {
        if (file->stamp() == indexStamp)
            dbf::IndexCache::instance().put(indexStamp, indexColumn, std::move(index));
        indexColumn = -1;
        index.clear();
    }
}

void DbQuery::Impl::forward(int64_t from)
{
    int64_t n = limit();
    cur = from;
    while (cur < n && !live(cur))
        ++cur;
    if (cur > n)
        cur = n;
}

void DbQuery::Impl::backward(int64_t from)
{
    cur = from;
    while (cur >= 0 && !live(cur))
        --cur;
    if (cur < -1)
        cur = -1;
}

void DbQuery::Impl::place()
{
    if (!unplaced)
        return;
    forward(0);
    empty = cur >= limit();
    unplaced = false;
}

void DbQuery::Impl::reset()
{
    active = false;
    file.reset();
    layout = db::noColumns();
    columns.clear();
    byName.reset();
    lastField = -1;
    lastFieldRow = -2;
    rowStart = -1;
    chunkRows = 1;
    orderedChunks = 0;
    spanFrom = UINT32_MAX;
    spanTo = 0;
    spans = false;
    bufFrom = bufTo = 0;
    wholeRows = false;
    indexColumn = -1;
    indexedUpTo = 0;
    index.clear();
    rows.clear();
    computed.clear();
    // The buffer keeps its bytes for the next result (bufCount says
    // what of them is read): growing it again would fill it first.
    bufFirst = bufCount = 0;
    cur = -1;
    count = -1;
    empty = false;
    unplaced = false;
    appending = false;
    newRecord.clear();
}

} // namespace plat
