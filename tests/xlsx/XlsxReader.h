/*
 * Unpacks a workbook file with libzip into its named parts, kept in archive order. It reads the
 * shared strings, defined names and each sheet's rows and cells into a Book, through pugixml.
 * Sheets are found in the workbook part's order, and each sheet's file is located through the
 * workbook relationships. Cells keep their type, style, formula and shown text, with shared-string
 * indices and _xHHHH_ escapes resolved. writeZip does the reverse, packing given parts into a new
 * archive to use as a test template.
 */
#pragma once
// A reader of Office Open XML workbooks for the tests, written apart from
// the program's workbook layer: it unpacks a file and reports its parts,
// defined names and the cells of its sheets as a spreadsheet would show
// them. Also writes a package from given parts, to make test workbooks.
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>
#include <zip.h>

namespace xlsxtest {

using Parts = std::vector<std::pair<std::string, std::string>>;

// Reads every entry whole into memory, in archive order, and throws if the file cannot be opened
// as a zip.
inline Parts unzipAll(const std::string& path)
{
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        throw std::runtime_error("cannot open " + path);
    Parts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, i, 0, &st);
        // The buffer is sized from the entry's uncompressed size as the archive reports it.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(zip, i, 0);
        zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        parts.emplace_back(st.name, data);
    }
    // Closes an archive that was only read, without writing anything back.
    zip_discard(zip);
    return parts;
}

inline void writeZip(const std::string& path, const Parts& parts)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, data] : parts) {
        // With freep 0 the source does not own the buffer. libzip reads the part data only at
        // zip_close, so `parts` must outlive that call, which the const reference held by the
        // caller ensures.
        zip_source_t* s = zip_source_buffer(zip, data.data(), data.size(), 0);
        zip_file_add(zip, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("cannot write " + path);
}

// "_x000D_" and the like back to their characters.
inline std::string unescapeText(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only an underscore, an 'x', four hex digits and a closing underscore form an escape;
        // anything else is copied as it stands. For example, "_x0041_" becomes 'A' and the index
        // skips past the closing underscore.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            const std::string hex = s.substr(i + 2, 4);
            if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                out += static_cast<char>(std::stoi(hex, nullptr, 16));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

struct Cell {
    std::string type;   // "n" (number), "s" (shared text), "inlineStr", "" (empty)
    std::string value;  // the text shown, or the number as written
    std::string style;  // the "s" attribute
    std::string formula;
};

struct Sheet {
    std::string name;
    std::map<std::string, Cell> cells;                       // "A5" -> cell
    std::map<int, std::map<std::string, std::string>> rows;  // row -> its attributes
    std::vector<int> rowOrder;                               // row numbers in file order
    std::string xml;
};

struct Book {
    std::vector<std::string> partNames;
    std::map<std::string, std::string> parts;
    std::map<std::string, std::string> names;  // defined name -> formula
    std::vector<Sheet> sheets;

    const Cell& cell(const std::string& ref, size_t sheet = 0) const
    {
        // A reference with no cell yields this shared empty cell, so tests can compare its fields
        // without checking first. A bad sheet index still throws from at().
        static const Cell none;
        auto it = sheets.at(sheet).cells.find(ref);
        return it == sheets.at(sheet).cells.end() ? none : it->second;
    }
    std::string text(const std::string& ref, size_t sheet = 0) const { return cell(ref, sheet).value; }
    // The number format code a cell is shown with: its cell format's
    // numFmtId looked up in the style sheet ("General" for 0, "#<id>" for
    // another built-in format).
    std::string numberFormat(const std::string& ref, size_t sheet = 0) const
    {
        const Cell& c = cell(ref, sheet);
        auto it = parts.find("xl/styles.xml");
        if (it == parts.end())
            return "General";
        pugi::xml_document doc;
        doc.load_string(it->second.c_str());
        pugi::xml_node root = doc.child("styleSheet");
        // The style is an index into cellXfs, and a cell with no style uses the first entry. Style
        // "3" walks to the fourth xf element.
        size_t index = c.style.empty() ? 0 : std::stoul(c.style);
        pugi::xml_node xf = root.child("cellXfs").first_child();
        for (size_t k = 0; xf && k < index; ++k)
            xf = xf.next_sibling();
        const unsigned id = xf.attribute("numFmtId").as_uint();
        if (id == 0)
            return "General";
        for (pugi::xml_node f : root.child("numFmts").children("numFmt"))
            if (f.attribute("numFmtId").as_uint() == id)
                return f.attribute("formatCode").value();
        // A built-in id with no numFmts entry is shown as "#" followed by the id.
        return "#" + std::to_string(id);
    }
};

inline Book readBook(const std::string& path)
{
    Book book;
    for (auto& [name, data] : unzipAll(path)) {
        book.partNames.push_back(name);
        book.parts[name] = data;
    }
    std::vector<std::string> shared;
    if (book.parts.count("xl/sharedStrings.xml")) {
        pugi::xml_document doc;
        // parse_ws_pcdata keeps text made only of whitespace, so a string of spaces reads back as
        // spaces instead of as empty.
        doc.load_string(book.parts["xl/sharedStrings.xml"].c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
        for (pugi::xml_node si : doc.child("sst").children("si")) {
            std::string text;
            // A rich-text entry spreads its text over runs, which are joined in document order.
            for (pugi::xpath_node t : si.select_nodes("t | r/t"))
                text += t.node().text().get();
            shared.push_back(unescapeText(text));
        }
    }
    pugi::xml_document wb;
    wb.load_string(book.parts.at("xl/workbook.xml").c_str());
    for (pugi::xml_node n : wb.child("workbook").child("definedNames").children("definedName"))
        book.names[n.attribute("name").value()] = n.text().get();
    pugi::xml_document rels;
    rels.load_string(book.parts.at("xl/_rels/workbook.xml.rels").c_str());
    for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet")) {
        Sheet sheet;
        sheet.name = s.attribute("name").value();
        std::string target;
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
            if (std::string(r.attribute("Id").value()) == s.attribute("r:id").value())
                target = r.attribute("Target").value();
        // A target starting with '/' is package-absolute. Any other target is taken relative to
        // the xl folder.
        sheet.xml = book.parts.at(target.starts_with('/') ? target.substr(1) : "xl/" + target);
        pugi::xml_document doc;
        // Whitespace-only cell text is kept here for the same reason as in the shared strings.
        doc.load_string(sheet.xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
        for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
            const int r = row.attribute("r").as_int();
            sheet.rowOrder.push_back(r);
            for (pugi::xml_attribute a : row.attributes())
                sheet.rows[r][a.name()] = a.value();
            for (pugi::xml_node c : row.children("c")) {
                Cell cell;
                cell.type = c.attribute("t").value();
                cell.style = c.attribute("s").value();
                cell.formula = c.child("f").text().get();
                if (cell.type == "s")
                    cell.value = shared.at(static_cast<size_t>(c.child("v").text().as_int()));
                else if (cell.type == "inlineStr")
                    cell.value = unescapeText(c.child("is").child("t").text().get());
                else
                    cell.value = c.child("v").text().get();
                // A cell with no type attribute but with a value is reported as a number, which is
                // how a spreadsheet reads it.
                if (cell.type.empty() && c.child("v"))
                    cell.type = "n";
                // Cells are keyed by their own reference, such as "B4", not by their position in
                // the row.
                sheet.cells[c.attribute("r").value()] = cell;
            }
        }
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

} // namespace xlsxtest
