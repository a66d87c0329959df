#include "Workbook.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>
#include <unistd.h>
#include <unordered_map>

#include <QString>
#include <pugixml.hpp>
#include <zip.h>

#include "platform/core/Convert.h"
#include "platform/core/Utf8Codec.h"
#include "platform/xlsx/ZipWriter.h"

namespace plat {

namespace {

constexpr const char* ContentTypesPart = "[Content_Types].xml";
// The most a part of a template may hold once unpacked, and all parts
// together (a report template holds kilobytes; a package that claims more
// is not read).
constexpr zip_uint64_t PartSizeLimit = zip_uint64_t(64) << 20;
constexpr zip_uint64_t PackageSizeLimit = zip_uint64_t(256) << 20;
constexpr const char* TemplateContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
constexpr const char* WorkbookContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Rows kept in memory above the row inserted last: values go into the rows
// just inserted, the rows further up are written out (RowStore).
constexpr int KeptRows = 8;
// Text of written-out rows gathered before it goes to the temporary file.
constexpr size_t RowStoreChunk = 1 << 20;
// Where the written-out rows go back into their sheet when it is saved.
constexpr const char* StoredRowsMark = "sonaris-stored-rows";

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The part a relationship target names, seen from the folder of the part
// that holds the relationship ("xl/" + "worksheets/sheet1.xml").
std::string resolvePart(const std::string& folder, std::string_view target)
{
    std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> segments;
    std::stringstream in(joined);
    for (std::string segment; std::getline(in, segment, '/');) {
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string out;
    for (const auto& s : segments)
        out += (out.empty() ? "" : "/") + s;
    return out;
}

std::string folderOf(const std::string& part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relsPartOf(const std::string& part)
{
    const std::string folder = folderOf(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// Element names of one part with the prefix its root element uses
// ("x:row" in a sheet written as <x:worksheet>, "row" in the usual case).
class Names {
public:
    explicit Names(const pugi::xml_node& root)
    {
        const std::string_view name = root.name();
        const auto colon = name.find(':');
        if (colon != std::string_view::npos)
            m_prefix = std::string(name.substr(0, colon + 1));
    }
    // The name lives as long as this object (string literals in, so
    // without a prefix the literal itself).
    const char* operator()(const char* local) const
    {
        if (m_prefix.empty())
            return local;
        return m_cache.try_emplace(local, m_prefix + local).first->second.c_str();
    }

private:
    std::string m_prefix;
    mutable std::unordered_map<std::string, std::string> m_cache;
};

// The value of the first attribute of that local name ("r:id" for "id").
pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, std::string_view local)
{
    for (pugi::xml_attribute a : node.attributes()) {
        std::string_view name = a.name();
        const auto colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == local)
            return a;
    }
    return {};
}

class XmlWriter : public pugi::xml_writer {
public:
    explicit XmlWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

std::string serialize(pugi::xml_document& doc)
{
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration) {
            if (auto e = n.attribute("encoding"))
                e.set_value("UTF-8");
            break;
        }
    std::string out;
    XmlWriter writer(out);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

int rowNumber(const pugi::xml_node& row)
{
    return row.attribute("r").as_int();
}

int cellColumn(const pugi::xml_node& cell)
{
    const char* ref = cell.attribute("r").value();
    // The form cells are written in ("AB12") without the general parser.
    int column = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z' && p - ref < 3; ++p)
        column = column * 26 + (*p - 'A' + 1);
    if (p != ref && *p >= '1' && *p <= '9' && column <= SpreadsheetMaxColumn) {
        int row = 0;
        const char* digits = p;
        for (; *p >= '0' && *p <= '9' && p - digits < 8; ++p)
            row = row * 10 + (*p - '0');
        if (!*p && row <= SpreadsheetMaxRow)
            return column;
    }
    CellPosition pos;
    return parseCellReference(ref, pos) ? pos.column : 0;
}

bool cellHasValue(const pugi::xml_node& cell, const Names& n)
{
    return cell.child(n("v")) || cell.child(n("is")) || cell.child(n("f"));
}

// Replaces the row number of a cell's "r" attribute.
void setCellRow(pugi::xml_node cell, int row)
{
    const std::string ref = cell.attribute("r").value();
    size_t letters = 0;
    while (letters < ref.size() && ref[letters] >= 'A')
        ++letters;
    cell.attribute("r").set_value((ref.substr(0, letters) + std::to_string(row)).c_str());
}

} // namespace

std::string spreadsheetTextEscape(const std::string& text)
{
    // Most texts are valid UTF-8 with nothing to escape, and stay as they are.
    bool utf8 = true;
    bool plain = true;
    for (size_t pos = 0; pos < text.size() && utf8;) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            char32_t cp;
            utf8 = detail::decodeUtf8(text, pos, cp);
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\n') || c == '\r' || c == '_')
            plain = false;
        ++pos;
    }
    if (utf8 && plain)
        return text;
    // Invalid UTF-8 bytes become U+FFFD.
    const std::string valid =
        utf8 ? text : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    std::string out;
    out.reserve(valid.size());
    auto hex4 = [](unsigned value) {
        static const char digits[] = "0123456789ABCDEF";
        std::string h = "_x";
        for (int shift = 12; shift >= 0; shift -= 4)
            h += digits[(value >> shift) & 0xF];
        return h + "_";
    };
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    for (size_t i = 0; i < valid.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(valid[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += hex4(c);
        } else if (c == '_' && i + 6 < valid.size() && valid[i + 1] == 'x' && isHex(valid[i + 2]) && isHex(valid[i + 3])
                   && isHex(valid[i + 4]) && isHex(valid[i + 5]) && valid[i + 6] == '_') {
            // A text that itself reads like an escape keeps its underscore.
            out += hex4('_');
        } else if (c == '\r') {
            // XML turns a carriage return into a line break when read.
            out += hex4(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct Workbook::Impl {
    struct Part {
        std::string name;
        std::string data;
    };

    struct Sheet {
        std::string name;
        std::string part;          // empty for a sheet that is no worksheet
        pugi::xml_document doc;
        Names n{pugi::xml_node()};
        pugi::xml_node sheetData;
        std::vector<pugi::xml_node> formulas;       // <f> of cells
        std::vector<pugi::xml_attribute> rangeRefs; // merged cells, sqref, hyperlinks, auto filter
        std::vector<pugi::xml_node> ruleFormulas;   // formulas of conditional formats and validations
        // The cell found or made last, where the search for the next cell
        // of its row starts (values go into a row from left to right);
        // forgotten whenever rows go away.
        pugi::xml_node lastRow;
        pugi::xml_node lastCell;
        int lastRowNumber = 0;
        int lastColumn = 0;
        void forgetLastCell() { lastRow = lastCell = pugi::xml_node(); }
    };

    std::string path;
    std::vector<Part> parts;
    pugi::xml_document contentTypes;
    pugi::xml_document workbook;
    std::string workbookPart;
    Names wn{pugi::xml_node()};
    pugi::xml_document workbookRels;
    std::string workbookRelsPart;
    std::vector<std::unique_ptr<Sheet>> sheets;
    // The style sheet, read when a cell first needs a number format of its
    // own; written back when a format was added.
    pugi::xml_document styles;
    std::string stylesPart;
    bool stylesRead = false;
    bool stylesChanged = false;
    // Cell formats made: (format the cell had, format code) -> index.
    std::map<std::pair<unsigned, std::string>, unsigned> madeFormats;
    // Formulas moved or overwritten: the calculation chain is stale.
    bool formulasChanged = false;
    // The defined names by their name in capitals (names do not come and
    // go; only what they refer to changes).
    std::unordered_map<std::string, std::vector<pugi::xml_node>> names;
    // The cells a name refers to, by the sheet (-1 first) and the name as
    // asked for, as the names read now (before `pending` applies).
    std::unordered_map<int, std::unordered_map<std::string, CellRange>> resolvedNames;

    // Rows inserted one below the other (at `row`, then `row` + 1, ...) on
    // one sheet whose shift is not yet written into the formulas, names and
    // ranges that refer to rows: `count` insertions there move every
    // reference as one insertion of `count` rows at `row` would. Rows and
    // cells themselves are renumbered at once.
    struct PendingShift {
        Sheet* sheet = nullptr;
        int row = 0;
        int count = 0;
    } pending;

    // The rows [first, end) of one sheet, written out of memory as the XML
    // text of their row elements: into an unnamed temporary file, and what
    // has not reached it yet into `buffer`. A long run of inserted rows
    // thus holds only its last rows in memory. The rows come back whole
    // before anything reads, changes or moves one of them, and go into
    // their place in the sheet's part when the workbook is saved.
    struct RowStore {
        Sheet* sheet = nullptr;
        int first = 0;
        int end = 0;
        int fd = -1;
        bool fileFailed = false;
        uint64_t fileSize = 0;
        std::string buffer;
        // A row with a formula is never written out: the store stops there.
        bool blocked = false;
        // The bounds of the cells written out (top 0: none).
        int top = 0, bottom = 0, left = 0, right = 0;

        RowStore() = default;
        RowStore(const RowStore&) = delete;
        RowStore& operator=(const RowStore&) = delete;
        ~RowStore()
        {
            if (fd >= 0)
                ::close(fd);
        }
        bool empty() const { return fileSize == 0 && buffer.empty(); }
    };
    std::unique_ptr<RowStore> store;

    [[noreturn]] void fail(const std::string& why, const std::string& detail = std::string()) const
    {
        throw SpreadsheetError("Рабочая книга «" + path + "»: " + why, detail);
    }

    Part* findPart(const std::string& name)
    {
        for (auto& p : parts)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    void parsePart(const std::string& name, pugi::xml_document& doc)
    {
        Part* p = findPart(name);
        if (!p)
            fail("нет части «" + name + "».");
        const auto result = doc.load_buffer(p->data.data(), p->data.size(), ParseFlags);
        if (!result)
            fail("часть «" + name + "» повреждена.",
                 "The workbook '" + path + "': its part '" + name + "' is not well-formed XML: " + result.description()
                     + ".");
    }

    void readPackage()
    {
        // Only a regular file (or a link to one) is read: a pipe would block
        // and a device would be read without end.
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (!std::filesystem::exists(status))
            throw SpreadsheetError(OperatorText{"Файл рабочей книги «" + path + "» не найден."});
        if (!std::filesystem::is_regular_file(status))
            throw SpreadsheetError(OperatorText{"«" + path + "» не является файлом рабочей книги (это папка, устройство или канал)."});
        int error = 0;
        zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!zip)
            throw SpreadsheetError(OperatorText{"Файл «" + path + "» не является рабочей книгой Office Open XML или не читается."});
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        zip_uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            if (zip_stat_index(zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                continue;
            std::string name = st.name;
            if (name.empty() || name.back() == '/')
                continue;
            total += st.size;
            if (!(st.valid & ZIP_STAT_SIZE) || st.size > PartSizeLimit || total > PackageSizeLimit) {
                zip_discard(zip);
                fail("часть «" + name + "» больше допустимого (64 МБ на часть, 256 МБ на весь пакет).");
            }
            std::string data(static_cast<size_t>(st.size), '\0');
            zip_file_t* file = zip_fopen_index(zip, i, 0);
            const zip_int64_t got = file ? zip_fread(file, data.data(), data.size()) : -1;
            if (file)
                zip_fclose(file);
            if (got != static_cast<zip_int64_t>(data.size())) {
                zip_discard(zip);
                fail("часть «" + name + "» не читается.");
            }
            parts.push_back({std::move(name), std::move(data)});
        }
        zip_discard(zip);
    }

    void load()
    {
        readPackage();
        parsePart(ContentTypesPart, contentTypes);

        pugi::xml_document packageRels;
        parsePart("_rels/.rels", packageRels);
        for (pugi::xml_node rel : packageRels.document_element().children())
            if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
                workbookPart = resolvePart("", rel.attribute("Target").value());
        if (workbookPart.empty())
            fail("в пакете нет книги.");

        // Only workbooks and templates without macros.
        pugi::xml_node override;
        for (pugi::xml_node o : contentTypes.document_element().children())
            if (std::string_view(o.attribute("PartName").value()) == "/" + workbookPart)
                override = o;
        const std::string_view type = override.attribute("ContentType").value();
        if (type != TemplateContentType && type != WorkbookContentType)
            fail("это не книга и не шаблон Office Open XML без макросов.");
        // A workbook made from a template is an ordinary workbook.
        override.attribute("ContentType").set_value(WorkbookContentType);

        parsePart(workbookPart, workbook);
        wn = Names(workbook.document_element());
        workbookRelsPart = relsPartOf(workbookPart);
        parsePart(workbookRelsPart, workbookRels);

        std::unordered_map<std::string, std::string> worksheetTargets;
        for (pugi::xml_node rel : workbookRels.document_element().children())
            if (endsWith(rel.attribute("Type").value(), "/worksheet"))
                worksheetTargets[rel.attribute("Id").value()] =
                    resolvePart(folderOf(workbookPart), rel.attribute("Target").value());

        for (pugi::xml_node s : workbook.document_element().child(wn("sheets")).children()) {
            auto sheet = std::make_unique<Sheet>();
            sheet->name = s.attribute("name").value();
            auto target = worksheetTargets.find(attributeByLocalName(s, "id").value());
            if (target != worksheetTargets.end()) {
                sheet->part = target->second;
                loadSheet(*sheet);
            }
            sheets.push_back(std::move(sheet));
        }
        if (sheets.empty())
            fail("в книге нет листов.");
        for (pugi::xml_node n : definedNames().children(wn("definedName")))
            names[upperCase(n.attribute("name").value())].push_back(n);
    }

    // Reads a worksheet and writes every row's and cell's position out, so
    // that rows and cells can be found by their "r" attribute.
    void loadSheet(Sheet& sheet)
    {
        parsePart(sheet.part, sheet.doc);
        pugi::xml_node root = sheet.doc.document_element();
        sheet.n = Names(root);
        const Names& n = sheet.n;
        sheet.sheetData = root.child(n("sheetData"));
        if (!sheet.sheetData)
            fail("на листе «" + sheet.name + "» нет данных.");
        int nextRow = 1;
        for (pugi::xml_node row : sheet.sheetData.children(n("row"))) {
            int r = rowNumber(row);
            if (r <= 0) {
                r = nextRow;
                (row.attribute("r") ? row.attribute("r") : row.append_attribute("r")).set_value(r);
            }
            nextRow = r + 1;
            // The column span is a hint that goes stale when cells are added.
            row.remove_attribute("spans");
            int nextColumn = 1;
            for (pugi::xml_node cell : row.children(n("c"))) {
                int column = cellColumn(cell);
                if (column <= 0) {
                    column = nextColumn;
                    (cell.attribute("r") ? cell.attribute("r") : cell.append_attribute("r"))
                        .set_value(cellReference(r, column).c_str());
                } else {
                    setCellRow(cell, r);
                }
                nextColumn = column + 1;
                if (pugi::xml_node f = cell.child(n("f")))
                    sheet.formulas.push_back(f);
            }
        }
        for (pugi::xml_node m : root.child(n("mergeCells")).children(n("mergeCell")))
            sheet.rangeRefs.push_back(m.attribute("ref"));
        for (pugi::xml_node cf : root.children(n("conditionalFormatting"))) {
            sheet.rangeRefs.push_back(cf.attribute("sqref"));
            for (pugi::xml_node rule : cf.children(n("cfRule")))
                for (pugi::xml_node f : rule.children(n("formula")))
                    sheet.ruleFormulas.push_back(f);
        }
        for (pugi::xml_node dv : root.child(n("dataValidations")).children(n("dataValidation"))) {
            sheet.rangeRefs.push_back(dv.attribute("sqref"));
            for (const char* f : {"formula1", "formula2"})
                if (pugi::xml_node node = dv.child(n(f)))
                    sheet.ruleFormulas.push_back(node);
        }
        for (pugi::xml_node h : root.child(n("hyperlinks")).children(n("hyperlink")))
            sheet.rangeRefs.push_back(h.attribute("ref"));
        if (pugi::xml_node filter = root.child(n("autoFilter")))
            sheet.rangeRefs.push_back(filter.attribute("ref"));
        std::erase_if(sheet.rangeRefs, [](const pugi::xml_attribute& a) { return !a; });
    }

    Sheet& worksheet(int index)
    {
        if (index < 0 || index >= static_cast<int>(sheets.size()))
            fail("нет листа с номером " + std::to_string(index + 1) + ".");
        Sheet& sheet = *sheets[static_cast<size_t>(index)];
        if (!sheet.sheetData)
            fail("лист «" + sheet.name + "» не является листом с ячейками.");
        return sheet;
    }

    // The row element of that number, made when missing.
    pugi::xml_node rowNode(Sheet& sheet, int row)
    {
        // Rows are searched from the end: the rows written last lie there.
        pugi::xml_node after;
        for (pugi::xml_node r = sheet.sheetData.last_child(); r; r = r.previous_sibling()) {
            if (r.type() != pugi::node_element)
                continue;
            const int number = rowNumber(r);
            if (number == row)
                return r;
            if (number < row) {
                after = r;
                break;
            }
        }
        pugi::xml_node made = after ? sheet.sheetData.insert_child_after(sheet.n("row"), after)
                                    : sheet.sheetData.prepend_child(sheet.n("row"));
        made.append_attribute("r").set_value(row);
        return made;
    }

    pugi::xml_node cellNode(Sheet& sheet, int row, int column)
    {
        if (row < 1 || row > SpreadsheetMaxRow || column < 1 || column > SpreadsheetMaxColumn)
            fail("ячейка (строка " + std::to_string(row) + ", столбец " + std::to_string(column)
                 + ") лежит за пределами листа.");
        if (store && store->sheet == &sheet && row >= store->first && row < store->end)
            takeBackRows();
        pugi::xml_node r = sheet.lastRow && sheet.lastRowNumber == row ? sheet.lastRow : rowNode(sheet, row);
        pugi::xml_node c = r == sheet.lastRow && sheet.lastColumn <= column ? sheet.lastCell : r.child(sheet.n("c"));
        pugi::xml_node before;
        for (; c; c = c.next_sibling(sheet.n("c"))) {
            const int col = cellColumn(c);
            if (col == column)
                break;
            if (col > column) {
                before = c;
                c = pugi::xml_node();
                break;
            }
        }
        if (!c) {
            c = before ? r.insert_child_before(sheet.n("c"), before) : r.append_child(sheet.n("c"));
            c.append_attribute("r").set_value(cellReference(row, column).c_str());
        }
        sheet.lastRow = r;
        sheet.lastRowNumber = row;
        sheet.lastCell = c;
        sheet.lastColumn = column;
        return c;
    }

    // The index of a cell format like `base` (the cell's own) that shows
    // numbers with the format code; -1 when the workbook has no style
    // sheet to hold one.
    long numberFormatStyle(unsigned base, const std::string& code)
    {
        if (auto it = madeFormats.find({base, code}); it != madeFormats.end())
            return long(it->second);
        if (!stylesRead) {
            stylesRead = true;
            for (pugi::xml_node rel : workbookRels.document_element().children())
                if (endsWith(rel.attribute("Type").value(), "/styles"))
                    stylesPart = resolvePart(folderOf(workbookPart), rel.attribute("Target").value());
            if (!stylesPart.empty() && findPart(stylesPart))
                parsePart(stylesPart, styles);
            else
                stylesPart.clear();
        }
        pugi::xml_node root = styles.document_element();
        if (stylesPart.empty() || !root)
            return -1;
        const Names n(root);
        pugi::xml_node cellXfs = root.child(n("cellXfs"));
        if (!cellXfs)
            return -1;

        // The number format: one of the same code, else a new one.
        pugi::xml_node numFmts = root.child(n("numFmts"));
        if (!numFmts)
            numFmts = root.prepend_child(n("numFmts"));
        unsigned id = 0, largest = 163;
        for (pugi::xml_node f : numFmts.children(n("numFmt"))) {
            largest = std::max(largest, f.attribute("numFmtId").as_uint());
            if (code == f.attribute("formatCode").value())
                id = f.attribute("numFmtId").as_uint();
        }
        if (id == 0) {
            id = largest + 1;
            pugi::xml_node f = numFmts.append_child(n("numFmt"));
            f.append_attribute("numFmtId").set_value(id);
            f.append_attribute("formatCode").set_value(code.c_str());
            const auto count = std::distance(numFmts.children(n("numFmt")).begin(), numFmts.children(n("numFmt")).end());
            (numFmts.attribute("count") ? numFmts.attribute("count") : numFmts.append_attribute("count"))
                .set_value(static_cast<long long>(count));
        }

        // The cell's own format with that number format.
        std::vector<pugi::xml_node> xfs;
        for (pugi::xml_node xf : cellXfs.children(n("xf")))
            xfs.push_back(xf);
        pugi::xml_node made = base < xfs.size() ? cellXfs.append_copy(xfs[base]) : cellXfs.append_child(n("xf"));
        for (const char* a : {"numFmtId", "applyNumberFormat"})
            if (!made.attribute(a))
                made.append_attribute(a);
        made.attribute("numFmtId").set_value(id);
        made.attribute("applyNumberFormat").set_value(1);
        (cellXfs.attribute("count") ? cellXfs.attribute("count") : cellXfs.append_attribute("count"))
            .set_value(static_cast<unsigned long long>(xfs.size() + 1));
        stylesChanged = true;
        madeFormats[{base, code}] = static_cast<unsigned>(xfs.size());
        return long(xfs.size());
    }

    // Empties a cell, keeping its format.
    void clearCell(Sheet& sheet, pugi::xml_node cell)
    {
        if (pugi::xml_node f = cell.child(sheet.n("f"))) {
            std::erase(sheet.formulas, f);
            formulasChanged = true;
        }
        while (pugi::xml_node child = cell.first_child())
            cell.remove_child(child);
        for (pugi::xml_attribute a = cell.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            const std::string_view name = a.name();
            if (name == "t" || name == "cm" || name == "vm")
                cell.remove_attribute(a);
            a = next;
        }
    }

    void insertRow(int sheetIndex, int row)
    {
        Sheet& sheet = worksheet(sheetIndex);
        if (row < 1 || row > SpreadsheetMaxRow)
            fail("нельзя вставить строку " + std::to_string(row) + ".");
        // Written-out rows at or below the new row would move: they come
        // back first (as do those of another sheet, which keeps one store).
        if (store && (store->sheet != &sheet || row < store->end))
            takeBackRows();
        sheet.forgetLastCell();
        pugi::xml_node last = sheet.sheetData.last_child();
        if (last && rowNumber(last) == SpreadsheetMaxRow && row <= SpreadsheetMaxRow) {
            for (pugi::xml_node c : last.children())
                if (cellHasValue(c, sheet.n))
                    fail("строку вставить нельзя: последняя строка листа «" + sheet.name + "» занята.");
            sheet.sheetData.remove_child(last);
        }

        // The rows from `row` on move down by one.
        pugi::xml_node above;
        for (pugi::xml_node r = sheet.sheetData.last_child(); r; r = r.previous_sibling()) {
            if (r.type() != pugi::node_element)
                continue;
            const int number = rowNumber(r);
            if (number < row) {
                above = r;
                break;
            }
            r.attribute("r").set_value(number + 1);
            for (pugi::xml_node c : r.children(sheet.n("c")))
                setCellRow(c, number + 1);
        }

        // The new row takes the formats of the row just above it.
        if (above && rowNumber(above) == row - 1) {
            pugi::xml_node made;
            auto newRow = [&] {
                if (!made) {
                    made = sheet.sheetData.insert_child_after(sheet.n("row"), above);
                    made.append_attribute("r").set_value(row);
                }
                return made;
            };
            for (const char* a : {"s", "customFormat", "ht", "customHeight"})
                if (pugi::xml_attribute from = above.attribute(a))
                    newRow().append_attribute(a).set_value(from.value());
            for (pugi::xml_node c : above.children(sheet.n("c"))) {
                pugi::xml_attribute style = c.attribute("s");
                if (!style || style.as_int() == 0)
                    continue;
                pugi::xml_node cell = newRow().append_child(sheet.n("c"));
                cell.append_attribute("r").set_value(cellReference(row, cellColumn(c)).c_str());
                cell.append_attribute("s").set_value(style.value());
            }
        }

        // Everything that refers to the moved rows follows them, when the
        // workbook is saved or rows are inserted elsewhere; until then this
        // insertion joins the run of insertions just above it (a name asked
        // for meanwhile is moved by the run).
        if (pending.count && pending.sheet == &sheet && row == pending.row + pending.count) {
            ++pending.count;
        } else {
            settle();
            pending = {&sheet, row, 1};
        }

        if (!store) {
            store = std::make_unique<RowStore>();
            store->sheet = &sheet;
            store->first = store->end = row;
        }
        storeRowsAbove(row - KeptRows);
    }

    // Moves every reference to a row at or after `row` of the sheet down
    // by `count` rows.
    void shiftReferences(Sheet& sheet, int row, int count)
    {
        auto shift = [&](std::string_view text, std::string_view formulaSheet) {
            return shiftRowsInFormula(text, formulaSheet, sheet.name, row, count);
        };
        for (auto& other : sheets) {
            for (pugi::xml_node f : other->formulas) {
                if (*f.text().get())
                    f.text().set(shift(f.text().get(), other->name).c_str());
                if (other.get() == &sheet)
                    if (pugi::xml_attribute ref = f.attribute("ref"))
                        ref.set_value(shift(ref.value(), other->name).c_str());
                formulasChanged = true;
            }
        }
        for (pugi::xml_attribute a : sheet.rangeRefs)
            a.set_value(shift(a.value(), sheet.name).c_str());
        for (pugi::xml_node f : sheet.ruleFormulas)
            f.text().set(shift(f.text().get(), sheet.name).c_str());
        for (pugi::xml_node name : definedNames().children(wn("definedName")))
            name.text().set(shift(name.text().get(), "").c_str());
        resolvedNames.clear();
    }

    // Writes the pending insertions into the references.
    void settle()
    {
        if (pending.count)
            shiftReferences(*pending.sheet, pending.row, pending.count);
        pending = {};
    }

    // A named range as it stands after the pending insertions: each end
    // moves as a reference would. False when an end would leave the sheet
    // (the name's text decides then).
    bool applyPending(CellRange& range) const
    {
        if (!pending.count || sheets[static_cast<size_t>(range.sheet)].get() != pending.sheet)
            return true;
        for (CellPosition* end : {&range.first, &range.last})
            if (end->row >= pending.row)
                end->row += pending.count;
        return range.last.row <= SpreadsheetMaxRow;
    }

    // The first row element of the sheet at or below `row`.
    static pugi::xml_node firstRowFrom(const Sheet& sheet, int row)
    {
        for (pugi::xml_node r = sheet.sheetData.first_child(); r; r = r.next_sibling())
            if (r.type() == pugi::node_element && rowNumber(r) >= row)
                return r;
        return {};
    }

    // Whether a cell of the row holds one of the sheet's formulas.
    static bool hasFormula(const Sheet& sheet, pugi::xml_node row)
    {
        for (pugi::xml_node f : sheet.formulas)
            if (f.parent().parent() == row)
                return true;
        return false;
    }

    // Writes the store's sheet's rows from the store's end up to `limit`
    // out of memory, stopping before a row with a formula.
    void storeRowsAbove(int limit)
    {
        RowStore& st = *store;
        if (st.blocked || limit <= st.end)
            return;
        Sheet& sheet = *st.sheet;
        sheet.forgetLastCell();
        // They lie just above the rows kept, near the end.
        std::vector<pugi::xml_node> rows;
        for (pugi::xml_node r = sheet.sheetData.last_child(); r; r = r.previous_sibling()) {
            if (r.type() != pugi::node_element)
                continue;
            const int number = rowNumber(r);
            if (number < st.end)
                break;
            if (number < limit)
                rows.push_back(r);
        }
        int end = limit;
        XmlWriter writer(st.buffer);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const pugi::xml_node r = *it;
            const int number = rowNumber(r);
            if (hasFormula(sheet, r)) {
                st.blocked = true;
                end = number;
                break;
            }
            // Cells stand in the order of their columns.
            if (pugi::xml_node c = r.child(sheet.n("c"))) {
                pugi::xml_node lastCell = r.last_child();
                while (std::string_view(lastCell.name()) != sheet.n("c"))
                    lastCell = lastCell.previous_sibling();
                const int left = cellColumn(c);
                const int right = cellColumn(lastCell);
                if (!st.top) {
                    st.top = number;
                    st.left = left;
                    st.right = right;
                }
                st.bottom = number;
                st.left = std::min(st.left, left);
                st.right = std::max(st.right, right);
            }
            r.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            sheet.sheetData.remove_child(r);
        }
        st.end = end;
        if (st.buffer.size() >= RowStoreChunk)
            writeStoreBuffer();
    }

    // Moves the store's buffer into its temporary file; where there is no
    // such file or it fails, the rows stay in the buffer.
    void writeStoreBuffer()
    {
        RowStore& st = *store;
        if (st.fileFailed)
            return;
        if (st.fd < 0) {
            // The system's temporary folder (TMPDIR); where it is unusable
            // the rows stay in memory.
            std::error_code ec;
            const std::string folder = std::filesystem::temp_directory_path(ec).string();
            if (!ec)
                st.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (!ec && st.fd < 0) {
                std::string name = folder + "/sonaris-rows-XXXXXX";
                st.fd = ::mkostemp(name.data(), O_CLOEXEC);
                if (st.fd >= 0)
                    ::unlink(name.c_str());
            }
            if (st.fd < 0) {
                st.fileFailed = true;
                return;
            }
        }
        size_t done = 0;
        while (done < st.buffer.size()) {
            const ssize_t n = ::pwrite(st.fd, st.buffer.data() + done, st.buffer.size() - done,
                                       static_cast<off_t>(st.fileSize));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                st.fileFailed = true;
                break;
            }
            done += static_cast<size_t>(n);
            st.fileSize += static_cast<uint64_t>(n);
        }
        st.buffer.erase(0, done);
    }

    // Passes the text of the written-out rows, in pieces, to `take`.
    template <class Take>
    void readStore(Take take) const
    {
        const RowStore& st = *store;
        std::string chunk(std::min<uint64_t>(st.fileSize, RowStoreChunk), '\0');
        for (uint64_t at = 0; at < st.fileSize;) {
            const ssize_t n = ::pread(st.fd, chunk.data(), std::min<uint64_t>(chunk.size(), st.fileSize - at),
                                      static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                const int err = n ? errno : EIO;
                fail("строки листа не читаются из временного файла (" + systemErrorText(err) + ").",
                     std::string("Cannot read the sheet rows back from their temporary file: ") + std::strerror(err)
                         + ".");
            }
            take(std::string_view(chunk.data(), static_cast<size_t>(n)));
            at += static_cast<uint64_t>(n);
        }
        take(std::string_view(st.buffer));
    }

    // Puts the written-out rows back into their sheet.
    void takeBackRows()
    {
        if (!store)
            return;
        store->sheet->forgetLastCell();
        if (!store->empty()) {
            std::string text;
            text.reserve(store->fileSize + store->buffer.size());
            readStore([&](std::string_view piece) { text.append(piece); });
            pugi::xml_document rows;
            const auto result = rows.load_buffer(text.data(), text.size(), ParseFlags | pugi::parse_fragment);
            if (!result)
                fail(std::string("строки листа не читаются из временного файла (") + result.description() + ").");
            Sheet& sheet = *store->sheet;
            const pugi::xml_node before = firstRowFrom(sheet, store->first);
            for (pugi::xml_node r : rows.children())
                before ? sheet.sheetData.insert_copy_before(r, before) : sheet.sheetData.append_copy(r);
        }
        store.reset();
    }

    // The cells the defined name refers to for the sheet, as the names
    // read now (Workbook::namedRange).
    CellRange resolveName(const std::string& name, int sheet) const;

    // Writes the workbook as an .xlsx package into the sink.
    void save(ZipWriter::Sink& sink);

    pugi::xml_node definedNames() const
    {
        return workbook.document_element().child(wn("definedNames"));
    }

    // The bounds of a sheet's cells for its <dimension>.
    void updateDimension(Sheet& sheet)
    {
        pugi::xml_node dimension = sheet.doc.document_element().child(sheet.n("dimension"));
        if (!dimension)
            return;
        int top = 0, bottom = 0, left = 0, right = 0;
        if (store && store->sheet == &sheet)
            std::tie(top, bottom, left, right) = std::tie(store->top, store->bottom, store->left, store->right);
        for (pugi::xml_node r : sheet.sheetData.children(sheet.n("row")))
            for (pugi::xml_node c : r.children(sheet.n("c"))) {
                const int row = rowNumber(r);
                const int column = cellColumn(c);
                if (!top || row < top)
                    top = row;
                bottom = std::max(bottom, row);
                if (!left || column < left)
                    left = column;
                right = std::max(right, column);
            }
        std::string ref = top ? cellReference(top, left) : "A1";
        if (top && (top != bottom || left != right))
            ref += ":" + cellReference(bottom, right);
        (dimension.attribute("ref") ? dimension.attribute("ref") : dimension.append_attribute("ref"))
            .set_value(ref.c_str());
    }

    // A stale calculation chain goes; the workbook is recalculated when opened.
    void dropCalculationChain()
    {
        std::string chainPart;
        pugi::xml_node rels = workbookRels.document_element();
        for (pugi::xml_node rel = rels.first_child(); rel;) {
            pugi::xml_node next = rel.next_sibling();
            if (endsWith(rel.attribute("Type").value(), "/calcChain")) {
                chainPart = resolvePart(folderOf(workbookPart), rel.attribute("Target").value());
                rels.remove_child(rel);
            }
            rel = next;
        }
        if (!chainPart.empty()) {
            std::erase_if(parts, [&](const Part& p) { return p.name == chainPart; });
            pugi::xml_node types = contentTypes.document_element();
            for (pugi::xml_node o = types.first_child(); o;) {
                pugi::xml_node next = o.next_sibling();
                if (std::string_view(o.attribute("PartName").value()) == "/" + chainPart)
                    types.remove_child(o);
                o = next;
            }
        }
        pugi::xml_node root = workbook.document_element();
        pugi::xml_node calc = root.child(wn("calcPr"));
        if (!calc) {
            pugi::xml_node after;
            for (const char* name : {"sheets", "functionGroups", "externalReferences", "definedNames"})
                if (pugi::xml_node n = root.child(wn(name)))
                    after = n;
            calc = after ? root.insert_child_after(wn("calcPr"), after) : root.append_child(wn("calcPr"));
        }
        (calc.attribute("fullCalcOnLoad") ? calc.attribute("fullCalcOnLoad") : calc.append_attribute("fullCalcOnLoad"))
            .set_value("1");
    }
};

Workbook::Workbook(const std::string& path) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->load();
}

Workbook::~Workbook() = default;

const std::string& Workbook::path() const
{
    return d->path;
}

int Workbook::sheetCount() const
{
    return static_cast<int>(d->sheets.size());
}

std::string Workbook::sheetName(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        d->fail("нет листа с номером " + std::to_string(sheet + 1) + ".");
    return d->sheets[static_cast<size_t>(sheet)]->name;
}

CellRange Workbook::namedRange(const std::string& name, int sheet) const
{
    auto& resolved = d->resolvedNames[sheet];
    auto cached = resolved.find(name);
    if (cached == resolved.end())
        cached = resolved.emplace(name, d->resolveName(name, sheet)).first;
    CellRange range = cached->second;
    if (!d->applyPending(range)) {
        d->settle();
        return d->resolveName(name, sheet);
    }
    return range;
}

CellRange Workbook::Impl::resolveName(const std::string& name, int sheet) const
{
    pugi::xml_node global;
    pugi::xml_node local;
    const auto candidates = names.find(upperCase(name));
    if (candidates == names.end())
        fail("нет имени «" + name + "».");
    for (pugi::xml_node n : candidates->second) {
        if (pugi::xml_attribute scope = n.attribute("localSheetId")) {
            if (scope.as_int(-1) == sheet && sheet >= 0)
                local = n;
        } else {
            global = n;
        }
    }
    pugi::xml_node found = local ? local : global;
    if (!found)
        fail("нет имени «" + name + "».");

    // "Sheet!$A$5" or "'Sheet name'!$A$5:$C$5".
    const std::string formula = trim(found.text().get());
    const auto bang = formula.rfind('!');
    auto notACell = [&] { fail("имя «" + name + "» указывает не на ячейки листа (" + formula + ")."); };
    if (bang == std::string::npos || bang == 0)
        notACell();
    std::string sheetText = formula.substr(0, bang);
    if (sheetText.size() >= 2 && sheetText.front() == '\'' && sheetText.back() == '\'') {
        std::string unquoted;
        for (size_t i = 1; i + 1 < sheetText.size(); ++i) {
            unquoted += sheetText[i];
            if (sheetText[i] == '\'' && sheetText[i + 1] == '\'')
                ++i;
        }
        sheetText = unquoted;
    }
    CellRange range;
    range.sheet = -1;
    for (int i = 0; i < static_cast<int>(sheets.size()); ++i)
        if (sameText(sheets[static_cast<size_t>(i)]->name, sheetText))
            range.sheet = i;
    if (range.sheet < 0)
        notACell();
    const std::string cells = formula.substr(bang + 1);
    const auto colon = cells.find(':');
    if (!parseCellReference(cells.substr(0, colon), range.first))
        notACell();
    range.last = range.first;
    if (colon != std::string::npos && !parseCellReference(cells.substr(colon + 1), range.last))
        notACell();
    if (range.last.row < range.first.row)
        std::swap(range.first.row, range.last.row);
    if (range.last.column < range.first.column)
        std::swap(range.first.column, range.last.column);
    return range;
}

void Workbook::insertRow(int sheet, int row)
{
    d->insertRow(sheet, row);
}

void Workbook::setText(int sheet, int row, int column, const std::string& text)
{
    Impl::Sheet& s = d->worksheet(sheet);
    pugi::xml_node cell = d->cellNode(s, row, column);
    d->clearCell(s, cell);
    if (text.empty())
        return;
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t = cell.append_child(s.n("is")).append_child(s.n("t"));
    const std::string stored = spreadsheetTextEscape(text);
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    if (isBlank(stored.front()) || isBlank(stored.back()))
        t.append_attribute("xml:space").set_value("preserve");
    t.text().set(stored.c_str());
}

void Workbook::setNumber(int sheet, int row, int column, double value)
{
    if (!std::isfinite(value))
        d->fail("в ячейку нельзя записать число " + floatToStr(value) + ".");
    Impl::Sheet& s = d->worksheet(sheet);
    pugi::xml_node cell = d->cellNode(s, row, column);
    d->clearCell(s, cell);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value);
    cell.append_child(s.n("v")).text().set(std::string(buffer, result.ptr).c_str());
}

bool Workbook::setDate(int sheet, int row, int column, double serial, const std::string& formatCode)
{
    Impl::Sheet& s = d->worksheet(sheet);
    pugi::xml_node cell = d->cellNode(s, row, column);
    const long style = d->numberFormatStyle(cell.attribute("s").as_uint(), formatCode);
    if (style < 0)
        return false;
    setNumber(sheet, row, column, serial);
    cell = d->cellNode(s, row, column);
    (cell.attribute("s") ? cell.attribute("s") : cell.append_attribute("s")).set_value(style);
    return true;
}

void Workbook::Impl::save(ZipWriter::Sink& sink)
{
    settle();
    if (formulasChanged)
        dropCalculationChain();

    // The changed parts, serialized; a sheet with written-out rows in two
    // pieces, the rows going in between.
    struct Changed {
        std::string head;
        std::string tail;
        bool storedRows = false;
    };
    std::unordered_map<std::string, Changed> changed;
    changed[ContentTypesPart].head = serialize(contentTypes);
    changed[workbookPart].head = serialize(workbook);
    changed[workbookRelsPart].head = serialize(workbookRels);
    if (stylesChanged)
        changed[stylesPart].head = serialize(styles);
    for (auto& sheet : sheets) {
        if (!sheet->sheetData)
            continue;
        updateDimension(*sheet);
        Changed& part = changed[sheet->part];
        if (!store || store->sheet != sheet.get() || store->empty()) {
            part.head = serialize(sheet->doc);
            continue;
        }
        const pugi::xml_node before = firstRowFrom(*sheet, store->first);
        pugi::xml_node mark = before ? sheet->sheetData.insert_child_before(pugi::node_pi, before)
                                     : sheet->sheetData.append_child(pugi::node_pi);
        mark.set_name(StoredRowsMark);
        std::string text = serialize(sheet->doc);
        sheet->sheetData.remove_child(mark);
        const std::string markText = std::string("<?") + StoredRowsMark + "?>";
        const size_t at = text.find(markText);
        if (at == std::string::npos || text.find(markText, at + 1) != std::string::npos)
            fail("лист «" + sheet->name + "» не записывается.");
        part.head = text.substr(0, at);
        part.tail = text.substr(at + markText.size());
        part.storedRows = true;
    }

    ZipWriter zip(sink);
    auto failed = [&](const std::string& part) {
        fail("часть «" + part + "» не записывается (" + zip.error() + ").");
    };
    std::vector<const Part*> order;
    for (const auto& p : parts)
        if (p.name == ContentTypesPart)
            order.insert(order.begin(), &p);
        else
            order.push_back(&p);
    for (const Part* p : order) {
        if (!zip.beginEntry(p->name))
            failed(p->name);
        auto it = changed.find(p->name);
        if (it == changed.end()) {
            if (!zip.write(p->data))
                failed(p->name);
        } else {
            bool written = zip.write(it->second.head);
            if (it->second.storedRows)
                readStore([&](std::string_view piece) { written = written && zip.write(piece); });
            if (!written || !zip.write(it->second.tail))
                failed(p->name);
        }
        if (!zip.endEntry())
            failed(p->name);
    }
    if (!zip.finish())
        fail("архив книги не записывается (" + zip.error() + ").");
}

std::string Workbook::saveToBytes()
{
    std::string bytes;
    StringZipSink sink(bytes);
    d->save(sink);
    return bytes;
}

void Workbook::saveToDescriptor(int fd)
{
    FileZipSink sink(fd);
    d->save(sink);
}

} // namespace plat
