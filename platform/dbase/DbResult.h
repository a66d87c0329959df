#pragma once
// The result of an open query and its cursor (DbQuery::Impl): the rows of
// the file it reads, in chunks while they are passed in order and, after
// the first chunks, in spans of mapped windows; the lookup index of the
// table's key built on the way. Internal to the table access layer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/Database.h"
#include "platform/dbase/DbWhere.h"
#include "platform/dbase/DbWriter.h"

namespace plat::db {

constexpr const char* kScalarColumn = "Expr1000";
// Rows read through one mapping (see DbQuery::Impl): a few megabytes, so
// that mapping costs little per row and the resident memory of a pass
// does not grow with the table.
constexpr size_t kMapWindowBytes = 4 << 20;

inline const std::shared_ptr<const dbf::Layout>& noColumns()
{
    static const std::shared_ptr<const dbf::Layout> empty = std::make_shared<const dbf::Layout>();
    return empty;
}

} // namespace plat::db

namespace plat {

struct DbQuery::Impl {
    bool active = false;
    std::string table;                       // as the statement names it
    std::shared_ptr<dbf::TableFile> file;         // null for a computed result
    std::shared_ptr<const dbf::Layout> layout = db::noColumns(); // of the file, or of the computed row
    std::vector<int> columns;                // result column -> layout field
    std::shared_ptr<const dbf::NameIndex> byName; // upper-case name -> result column

    bool allRows = true;                     // rows [0, end) of the file
    uint32_t end = 0;
    std::vector<uint32_t> rows;              // otherwise these rows
    std::string computed;                    // the one row of a computed result

    // Cursor: a row of the file (allRows) or an index into rows; -1 before
    // the first; end / rows.size() after the last.
    int64_t cur = -1;
    int64_t count = -1;                      // rows of the result, once counted
    int lastField = -1;                      // found by the last fieldByName
    int64_t lastFieldRow = -2;               // the cursor then
    int rowStart = -1;                       // found first on that row

    std::vector<char> buffer;                // rows [bufFirst, bufFirst + bufCount)
    uint32_t bufFirst = 0;
    uint32_t bufCount = 0;
    uint32_t chunkRows = 1;                  // grows while the rows are read in order
    uint32_t orderedChunks = 0;              // read one after the other

    // After the first few chunks of a pass in order, the rows of a window
    // of the file are read through a mapping that takes of each row only
    // its deletion flag and the bytes of the fields read so far (and of
    // the indexed column), far less than a wide row: the buffer then holds
    // such spans (bytes bufFrom..bufTo of each row). A field outside them
    // has its row read whole again, and so are the rows after it.
    uint32_t spanFrom = UINT32_MAX;          // of the fields read so far
    uint32_t spanTo = 0;
    bool spans = false;
    uint32_t bufFrom = 0;
    uint32_t bufTo = 0;
    bool wholeRows = false;

    // A pass over every row in order also builds the lookup index of the
    // table's first NUMBER or DATE column (its key in the tables this
    // program makes), so that the first "where ID = n" or "max(ID)" after
    // the list needs no pass of its own. Kept only when the file did not
    // change while it was read.
    int indexColumn = -1;
    uint32_t indexedUpTo = 0;
    dbf::Stamp indexStamp;
    dbf::ColumnIndex index;

    bool empty = false;                      // the result had no row when opened
    // A result of a held table is placed on its first row only when it is
    // first read or moved through: opened to append a row, it reads none.
    bool unplaced = false;
    bool appending = false;
    std::string newRecord;

    int64_t limit() const { return allRows ? int64_t(end) : int64_t(rows.size()); }
    uint32_t physical(int64_t pos) const { return allRows ? uint32_t(pos) : rows[size_t(pos)]; }

    // The bytes of a field of a row of the file.
    [[gnu::always_inline]] std::string_view fieldOfRow(uint32_t row, const dbf::Field& f)
    {
        spanFrom = std::min(spanFrom, f.offset);
        spanTo = std::max(spanTo, f.offset + f.width);
        if (file && row - bufFirst < bufCount) { // the row in the buffer (wraps below bufFirst)
            if (!spans)
                return std::string_view(buffer.data() + size_t(row - bufFirst) * layout->recordLength + f.offset,
                                        f.width);
            if (f.offset >= bufFrom && f.offset + f.width <= bufTo)
                return std::string_view(bufferRow(row - bufFirst) + 1 + (f.offset - bufFrom), f.width);
        }
        return std::string_view(bytes(row, f.offset, f.width), f.width);
    }

    // Bytes [offset, offset + width) of a row; offset 0 is its deletion flag.
    const char* bytes(uint32_t row, uint32_t offset, uint32_t width)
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
                                  "Row " + std::to_string(row + 1) + " of table '" + table + "' (" + file->path()
                                      + ") was changed by another program while it was read.");
        }
        const char* r = bufferRow(row - bufFirst);
        return offset == 0 || !spans ? r + offset : r + 1 + (offset - bufFrom);
    }

    // A result of all rows that fits in one chunk is read whole, under
    // one lock: moving through it and reading it again take no lock and
    // no read of their own, and every row comes from one state of the
    // table. (A larger one is read chunk by chunk as it is passed.)
    bool readsWhole() const { return size_t(end) * layout->recordLength <= db::kChunkBytes; }

    const char* bufferRow(uint32_t i) const
    {
        return buffer.data() + size_t(i) * (spans ? 1 + bufTo - bufFrom : layout->recordLength);
    }

    void load(uint32_t row)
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

    // Rows [row, row + n) into the buffer (lock held).
    void readChunk(uint32_t row, uint32_t n)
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

    // The spans of the rows of a window from row on (lock held); false when
    // they are not worth it or cannot be read so (then nothing was read).
    bool readSpans(uint32_t row)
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

    void indexChunk()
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

    bool live(int64_t pos) { return bytes(physical(pos), 0, 1)[0] != dbf::kDeleted; }

    void forward(int64_t from)
    {
        int64_t n = limit();
        cur = from;
        while (cur < n && !live(cur))
            ++cur;
        if (cur > n)
            cur = n;
    }

    void backward(int64_t from)
    {
        cur = from;
        while (cur >= 0 && !live(cur))
            --cur;
        if (cur < -1)
            cur = -1;
    }

    // The cursor on the first live row, as an open without a hold places it.
    void place()
    {
        if (!unplaced)
            return;
        forward(0);
        empty = cur >= limit();
        unplaced = false;
    }

    void reset()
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
};

} // namespace plat
