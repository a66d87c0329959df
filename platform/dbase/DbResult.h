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
    const char* bytes(uint32_t row, uint32_t offset, uint32_t width);

    // A result of all rows that fits in one chunk is read whole, under
    // one lock: moving through it and reading it again take no lock and
    // no read of their own, and every row comes from one state of the
    // table. (A larger one is read chunk by chunk as it is passed.)
    bool readsWhole() const { return size_t(end) * layout->recordLength <= db::kChunkBytes; }

    const char* bufferRow(uint32_t i) const
    {
        return buffer.data() + size_t(i) * (spans ? 1 + bufTo - bufFrom : layout->recordLength);
    }

    // Reads the rows from row on that the pass needs next, under a
    // reader's lock: one row, a growing chunk or a window of spans.
    void load(uint32_t row);

    // Rows [row, row + n) into the buffer (lock held).
    void readChunk(uint32_t row, uint32_t n);

    // The spans of the rows of a window from row on (lock held); false when
    // they are not worth it or cannot be read so (then nothing was read).
    bool readSpans(uint32_t row);

    // Adds the key of each live row of the buffer to the index being built.
    void indexChunk();

    bool live(int64_t pos) { return bytes(physical(pos), 0, 1)[0] != dbf::kDeleted; }

    // The cursor on the first live row from `from` on (or past the last),
    // or from `from` back (or before the first).
    void forward(int64_t from);
    void backward(int64_t from);

    // The cursor on the first live row, as an open without a hold places it.
    void place();

    // Back to a closed query.
    void reset();
};

} // namespace plat
