/*
 * Reads and rewrites A1-style references inside formula text. readPart reads one end of a
 * reference, readReference joins two ends around ':' and checks that the match ends where the word
 * ends, and shifted writes the moved form back with the original '$' marks. shiftRowsInFormula
 * walks the formula once, copying quoted text, bracketed parts and words that are not references
 * unchanged, and hands each candidate reference, with or without a sheet prefix, to readReference.
 * Between tokens it carries only one piece of state: whether the previous token was a bracketed
 * workbook index.
 */
#include "CellReference.h"

#include <optional>

#include "platform/core/Convert.h"

namespace plat {

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters of a name, a number or a reference in a formula; bytes of
// UTF-8 sequences belong to names (sheet names written without quotes).
bool isWordChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$' || c == '\\' || c == '?'
        || static_cast<unsigned char>(c) >= 0x80;
}

// Letters count as base-26 digits with A as 1, and clearing bit 0x20 upper-cases an ASCII letter,
// so "ab" and "AB" both give 1*26+2 = 28.
int columnNumber(std::string_view letters)
{
    int column = 0;
    for (char c : letters)
        column = column * 26 + ((c & ~0x20) - 'A' + 1);
    return column;
}

// One end of a reference as it stands in the text.
struct RefPart {
    bool absoluteColumn = false;
    std::string_view letters;   // empty for a whole-row reference
    bool absoluteRow = false;
    int row = 0;                // 0 for a whole-column reference
};

// Reads "$A$5", "A5", "$5" (rowOnly) at pos; the position after it, or
// nullopt.
std::optional<size_t> readPart(std::string_view text, size_t pos, bool rowOnly, RefPart& part)
{
    size_t i = pos;
    part = {};
    if (!rowOnly) {
        if (i < text.size() && text[i] == '$') {
            part.absoluteColumn = true;
            ++i;
        }
        const size_t start = i;
        // Up to four letters are taken so that a fourth can be seen and refused; "XFE1" has only
        // three letters but is refused below, since its column 16385 exceeds SpreadsheetMaxColumn.
        while (i < text.size() && isLetter(text[i]) && i - start < 4)
            ++i;
        if (i == start || i - start > 3)
            return std::nullopt;
        part.letters = text.substr(start, i - start);
        if (columnNumber(part.letters) > SpreadsheetMaxColumn)
            return std::nullopt;
    }
    if (i < text.size() && text[i] == '$') {
        part.absoluteRow = true;
        ++i;
    }
    const size_t digits = i;
    long long row = 0;
    // At most eight digits are summed, and a ninth digit after them fails the check below, so an
    // over-long row is refused before the sum can overflow; row 0 and rows past SpreadsheetMaxRow
    // are refused too.
    while (i < text.size() && isDigit(text[i]) && i - digits < 8) {
        row = row * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits || (i < text.size() && isDigit(text[i])) || row < 1 || row > SpreadsheetMaxRow)
        return std::nullopt;
    part.row = static_cast<int>(row);
    return i;
}

std::string writePart(const RefPart& part, int row)
{
    std::string out;
    if (!part.letters.empty()) {
        if (part.absoluteColumn)
            out += '$';
        out += part.letters;
    }
    if (part.absoluteRow)
        out += '$';
    out += std::to_string(row);
    return out;
}

// A reference (cell, cell range or row range) at pos that ends where a word
// ends; its end, or nullopt when there is none.
struct Reference {
    RefPart first;
    std::optional<RefPart> last;
    size_t end = 0;
};

std::optional<Reference> readReference(std::string_view text, size_t pos)
{
    // The cell form is tried first, and the row-only form only when that fails or does not end a
    // word, so "5:9" reads as rows. When the part after ':' does not read, the reference is the
    // first end alone and the ':' is left to the caller.
    for (bool rowOnly : {false, true}) {
        Reference ref;
        auto end = readPart(text, pos, rowOnly, ref.first);
        if (!end)
            continue;
        size_t i = *end;
        if (i < text.size() && text[i] == ':') {
            RefPart last;
            if (auto e = readPart(text, i + 1, rowOnly, last)) {
                ref.last = last;
                i = *e;
            }
        }
        // A row range needs both ends ("5" alone is a number).
        if (rowOnly && !ref.last)
            continue;
        // A following word character, '(' or '!' means the match belongs to something else:
        // "LOG10(" reads as column LOG, row 10, but is a function call, and "A1!" is a sheet name.
        if (i < text.size() && (isWordChar(text[i]) || text[i] == '(' || text[i] == '!'))
            continue;
        ref.end = i;
        return ref;
    }
    return std::nullopt;
}

std::string shifted(const Reference& ref, int row, int count)
{
    // With row 5 and count 2, A5 becomes A7, A3:B7 grows to A3:B9, and A1:B4 stays as it is.
    auto move = [&](int r) { return r >= row ? r + count : r; };
    const int first = move(ref.first.row);
    // A start pushed past the sheet turns the whole reference into "#REF!". An end pushed past it
    // is clamped to SpreadsheetMaxRow, so the range still exists.
    if (first > SpreadsheetMaxRow)
        return "#REF!";
    std::string out = writePart(ref.first, first);
    if (ref.last) {
        int last = move(ref.last->row);
        if (last > SpreadsheetMaxRow)
            last = ref.last->row >= row ? SpreadsheetMaxRow : last;
        out += ':';
        out += writePart(*ref.last, last);
    }
    return out;
}

} // namespace

// Subtracting 1 before each step makes 26 give "Z" rather than "A0"; 27 gives digit 0 ("A") and
// leaves 1, hence "AA". A column of zero or less gives an empty name.
std::string columnName(int column)
{
    std::string name;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

bool parseCellReference(std::string_view text, CellPosition& cell)
{
    RefPart part;
    auto end = readPart(text, 0, false, part);
    // The whole text must be one reference; "B5:C6" or "B5 " leave characters after the part and
    // are refused.
    if (!end || *end != text.size())
        return false;
    cell.row = part.row;
    cell.column = columnNumber(part.letters);
    return true;
}

std::string cellReference(int row, int column)
{
    return columnName(column) + std::to_string(row);
}

std::string shiftRowsInFormula(std::string_view formula, std::string_view formulaSheet, std::string_view sheet,
                               int row, int count)
{
    std::string out;
    out.reserve(formula.size() + 8);
    // References without a sheet prefix move only when the formula stands on the sheet being
    // changed; a formula on no sheet never moves them.
    const bool unqualifiedMoves = !formulaSheet.empty() && sameText(formulaSheet, sheet);
    bool external = false;  // after "[1]": the next sheet name is another workbook's

    // The reference at i (after a sheet prefix, or unqualified); false when
    // there is none there.
    auto reference = [&](size_t& i, bool moves) {
        auto ref = readReference(formula, i);
        if (!ref)
            return false;
        if (moves)
            out += shifted(*ref, row, count);
        else
            out.append(formula.substr(i, ref->end - i));
        i = ref->end;
        return true;
    };

    size_t i = 0;
    while (i < formula.size()) {
        const char c = formula[i];
        if (c == '"') {
            // A text constant, "" standing for one quote.
            size_t j = i + 1;
            while (j < formula.size()) {
                if (formula[j] == '"') {
                    if (j + 1 < formula.size() && formula[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out.append(formula.substr(i, j - i));
            i = j;
            external = false;
        } else if (c == '\'') {
            // A quoted sheet name, '' standing for one apostrophe.
            std::string name;
            size_t j = i + 1;
            bool closed = false;
            while (j < formula.size()) {
                if (formula[j] == '\'') {
                    if (j + 1 < formula.size() && formula[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                name += formula[j++];
            }
            // Only a closed name directly followed by '!' is a sheet prefix; it is copied as
            // written, doubled apostrophes included, while the unescaped name is what gets
            // compared. Anything else is copied through its closing quote, or to the end when the
            // quote is never closed.
            if (closed && j + 1 < formula.size() && formula[j + 1] == '!') {
                out.append(formula.substr(i, j + 2 - i));
                i = j + 2;
                reference(i, !external && sameText(name, sheet));
            } else {
                const size_t end = closed ? j + 1 : j;
                out.append(formula.substr(i, end - i));
                i = end;
            }
            external = false;
        } else if (c == '[') {
            // A workbook index ("[1]Sheet!A1") or a table column ("T[Col]").
            int depth = 0;
            size_t j = i;
            // Brackets are counted so that nested ones such as "T[[#This Row],[Col]]" are skipped
            // as one piece; an unmatched '[' copies the rest of the formula.
            do {
                if (formula[j] == '[')
                    ++depth;
                else if (formula[j] == ']')
                    --depth;
                ++j;
            } while (j < formula.size() && depth > 0);
            out.append(formula.substr(i, j - i));
            i = j;
            external = true;
        } else if (isWordChar(c)) {
            size_t j = i;
            while (j < formula.size() && isWordChar(formula[j]))
                ++j;
            // A word followed by '!' is an unquoted sheet name. When no reference follows it, i
            // stays just after the '!' and the loop carries on from there.
            if (j < formula.size() && formula[j] == '!') {
                const std::string_view name = formula.substr(i, j - i);
                out.append(formula.substr(i, j + 1 - i));
                i = j + 1;
                reference(i, !external && sameText(name, sheet));
            } else if (!reference(i, unqualifiedMoves)) {
                out.append(formula.substr(i, j - i));
                i = j;
            }
            external = false;
        } else {
            out += c;
            ++i;
            external = false;
        }
    }
    return out;
}

} // namespace plat
