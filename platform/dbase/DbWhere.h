#pragma once
// The rows a statement touches: its "where C = value" turned into a test
// of a row's bytes (Match), and the rows that pass it, found through the
// lookup cache for a NUMBER or DATE column or by a pass over the table.
// Internal to the table access layer.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Convert.h"
#include "platform/dbase/DbfFile.h"
#include "platform/dbase/IndexCache.h"
#include "platform/dbase/SqlParser.h"

namespace plat::db {

using dbf::Field;
using dbf::Layout;
using dbf::TableFile;

// Rows are read in chunks of this many bytes.
constexpr size_t kChunkBytes = 256 * 1024;

// What a row must hold to match "C = value".
struct Match {
    int column = -1;
    const Field* field = nullptr;
    bool never = false;     // an empty value matches nothing
    double key = 0;         // NUMBER, DATE
    std::string text;       // CHAR, without trailing blanks
    bool logical = false;

    bool test(const char* record, std::string_view table) const
    {
        if (never || record[0] == dbf::kDeleted)
            return false;
        std::string_view raw(record + field->offset, field->width);
        switch (field->type) {
        case 'C': {
            size_t end = raw.size();
            while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
                --end;
            raw = raw.substr(0, end);
            if (raw.size() == text.size() && std::memcmp(raw.data(), text.data(), raw.size()) == 0)
                return true;
            std::string value = dbf::decodeChar(raw, *field->encoding);
            return value == text || sameText(value, text);
        }
        case 'L': {
            bool b = false;
            return dbf::decodeLogical(raw, b) && b == logical;
        }
        default: {
            double v = 0;
            return dbf::indexKey(*field, record, v, table) && v == key;
        }
        }
    }
};

// The test of a condition on a table with that layout. DbError when the
// column is missing, DbValueError when the value cannot be compared with it.
Match makeMatch(const Layout& layout, const sql::Condition& c, std::string_view table);

inline uint32_t rowsPerChunk(const Layout& layout)
{
    return std::max<uint32_t>(1, uint32_t(kChunkBytes / layout.recordLength));
}

// Every live row of the file, chunk by chunk (the caller holds a lock).
template <class Visit>
void scanRows(const TableFile& file, uint32_t rowCount, Visit visit)
{
    const Layout& layout = file.layout();
    uint32_t per = rowsPerChunk(layout);
    std::vector<char> buffer(size_t(per) * layout.recordLength);
    for (uint32_t first = 0; first < rowCount; first += per) {
        uint32_t n = std::min(per, rowCount - first);
        file.readRows(first, n, buffer.data());
        for (uint32_t i = 0; i < n; ++i) {
            const char* record = buffer.data() + size_t(i) * layout.recordLength;
            if (record[0] != dbf::kDeleted)
                visit(first + i, record);
        }
    }
}

// Builds the lookup index of a NUMBER or DATE column (lock held).
void buildIndex(const TableFile& file, int column);

// Rows matching the condition, in stored order (lock held); each one's
// bytes, as read for the test, handed to matched when given.
using Matched = std::function<void(uint32_t row, const char* record)>;
using Known = std::function<bool(uint32_t row)>;
// Rows known tells of are neither read nor tested (a unit has them in memory).
std::vector<uint32_t> findRows(const TableFile& file, const Match& match, const Matched& matched = nullptr,
                               const Known& known = nullptr);

} // namespace plat::db
