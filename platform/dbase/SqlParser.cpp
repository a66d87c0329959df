/*
 * Reads one statement of a small SQL dialect into a Statement. It accepts CREATE TABLE, DROP
 * TABLE, SELECT of all columns, one column or max(column) with an optional WHERE, INSERT INTO ...
 * VALUES, and UPDATE ... SET and DELETE FROM, which must end with WHERE. Parser is a recursive
 * descent over a view of the text with one position, m_pos. Each rule skips blanks and matches a
 * keyword, a character, a name or a value; any mismatch throws DbSyntaxError through fail(). A
 * name with a doubled quote, or a text with a doubled apostrophe, is undoubled into a copy kept in
 * the statement's undoubled list. UPDATE tries a fast path for plain "NAME = digits" assignments
 * first.
 */
#include "platform/dbase/SqlParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/dbase/Database.h"

namespace plat::sql {

namespace {

// Blanks between the words of a statement, by byte: looked up once per
// character, as every word and value is preceded by a skip.
constexpr auto kBlanks = [] {
    // Built at compile time by a lambda called in place: the six ASCII blank characters.
    std::array<bool, 256> blank{};
    for (unsigned char c : std::string_view(" \t\r\n\f\v"))
        blank[c] = true;
    return blank;
}();

bool isBlank(char c) { return kBlanks[uint8_t(c)]; }

// Characters that end a bare name, by byte.
constexpr auto kEndsName = [] {
    std::array<bool, 256> ends{};
    // A bare name runs until one of these, and a number must be followed by one too. So '3;' and
    // '3)' end a value while '3x' fails, and 'a.b' is one name.
    for (unsigned char c : std::string_view(" \t\r\n\f\v(),=;'\"[]`*"))
        ends[c] = true;
    return ends;
}();

bool endsName(char c) { return kEndsName[uint8_t(c)]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    Statement statement()
    {
        Statement st;
        // Set before any rule runs, because name() and text() store their undoubled copies in this
        // statement.
        m_st = &st;
        if (word("create"))
            createTable(st);
        else if (word("drop"))
            dropTable(st);
        else if (word("select"))
            select(st);
        else if (word("insert"))
            insert(st);
        else if (word("update"))
            update(st);
        else if (word("delete"))
            deleteFrom(st);
        else
            fail("a statement (CREATE TABLE, DROP TABLE, SELECT, INSERT, UPDATE or DELETE)");
        // One closing semicolon is allowed; anything else after the statement fails, as in "delete
        // from T where ID = 3; x".
        accept(';');
        skipBlanks();
        if (m_pos != m_text.size())
            fail("the end of the statement");
        return st;
    }

private:
    // Each statement after its first word.
    void createTable(Statement& st)
    {
        expectWord("table");
        tableOf(st, Statement::CreateTable);
        expect('(');
        // At least one column is needed: "()" fails in name() with "a column name".
        do
            st.columns.push_back(columnDef());
        while (accept(','));
        expect(')');
    }

    ColumnDef columnDef()
    {
        ColumnDef col;
        col.name = std::string(name("a column name"));
        if (word("char")) {
            col.type = 'C';
            expect('(');
            // Only CHAR takes a width; NUMBER and DATE leave col.width as ColumnDef sets it.
            col.width = wholeNumber("the width of column " + col.name);
            expect(')');
        } else if (word("number")) {
            col.type = 'N';
        } else if (word("date")) {
            col.type = 'D';
        } else {
            fail("a column type (CHAR(n), NUMBER or DATE) for column " + col.name);
        }
        return col;
    }

    void dropTable(Statement& st)
    {
        expectWord("table");
        tableOf(st, Statement::DropTable);
    }

    void select(Statement& st)
    {
        st.kind = Statement::Select;
        // '*' is tested first, and max counts as the function only when '(' follows, so "select
        // max from T" reads a column named max.
        if (accept('*')) {
            st.projection = Statement::AllColumns;
        } else if (wordBefore("max", '(')) {
            st.projection = Statement::MaxOf;
            expect('(');
            st.column = std::string(name("a column name"));
            expect(')');
        } else {
            st.projection = Statement::OneColumn;
            st.column = std::string(name("'*' or a column name"));
        }
        expectWord("from");
        st.table = std::string(name("a table name"));
        // Only SELECT may leave out WHERE.
        if (word("where"))
            st.where = condition();
    }

    // The kind of statement and the table it names next.
    void tableOf(Statement& st, Statement::Kind kind)
    {
        st.kind = kind;
        st.table = std::string(name("a table name"));
    }

    // The "where C = value" an update or delete must end with.
    void requiredWhere(Statement& st)
    {
        expectWord("where");
        st.where = condition();
    }

    void insert(Statement& st)
    {
        expectWord("into");
        tableOf(st, Statement::Insert);
        expectWord("values");
        expect('(');
        // At least one value is needed; each is read into a new element of st.values.
        do
            value(st.values.emplace_back());
        while (accept(','));
        expect(')');
    }

    void update(Statement& st)
    {
        tableOf(st, Statement::Update);
        expectWord("set");
        // Room for the assignments of a typical statement ("Q12F = 3, "
        // takes ten characters); more grow the list as usual.
        st.assignments.reserve(1 + (m_text.size() - m_pos) / 8);
        bool more = true;
        while (more) {
            // Each assignment tries the fast path first. On false nothing was read, so the general
            // path reads the same text; a comma after it asks for another.
            if (!plainAssignment(st.assignments, more)) {
                Assignment& a = st.assignments.emplace_back();
                a.column = name("a column name");
                expect('=');
                value(a.value);
                more = accept(',');
            }
        }
        requiredWhere(st);
    }

    // The common "NAME = 123" of an update (a bare name, a whole number of
    // at most 15 digits), read in one go as name() and number() read it,
    // with the comma after it (`more`); false, with nothing read, for
    // anything else.
    bool plainAssignment(std::vector<Assignment>& assignments, bool& more)
    {
        // Works on raw pointers and moves m_pos only on success, so a false return leaves the
        // parser where it was.
        const char* const begin = m_text.data();
        const char* const end = begin + m_text.size();
        const char* p = begin + m_pos;
        while (p != end && isBlank(*p))
            ++p;
        const char* const column = p;
        while (p != end && !endsName(*p))
            ++p;
        const char* const columnEnd = p;
        // The single-blank " = " is checked first; any other spacing falls back to the
        // blank-skipping loops.
        if (end - p >= 3 && p[0] == ' ' && p[1] == '=' && p[2] == ' ') { // as the store writes it
            p += 3;
        } else {
            while (p != end && isBlank(*p))
                ++p;
            if (p == end || *p != '=')
                return false;
            ++p;
            while (p != end && isBlank(*p))
                ++p;
        }
        const char* const digits = p;
        // At most 15 digits, so the number stays below 10^15 and is exact as a double.
        const char* const stop = p + std::min<ptrdiff_t>(15, end - p);
        uint64_t number = 0;
        for (; p != stop && isDigit(*p); ++p)
            number = number * 10 + uint64_t(*p - '0');
        // Fails for a quoted name, because its opening character ends a name at once and leaves it
        // empty. It also fails for no digits, as in '-3', and for a following character that does
        // not end a value: '3.5' stops at '.', and a sixteenth digit stops here too.
        if (columnEnd == column || p == digits || (p != end && !endsName(*p)))
            return false;
        assignments.push_back({std::string_view(column, size_t(columnEnd - column)), {Value::Number, double(number), {}}});
        while (p != end && isBlank(*p))
            ++p;
        more = p != end && *p == ',';
        // m_pos moves past the comma when there is one; otherwise it stays before whatever
        // follows, such as WHERE.
        m_pos = size_t(p - begin) + (more ? 1 : 0);
        return true;
    }

    void deleteFrom(Statement& st)
    {
        expectWord("from");
        tableOf(st, Statement::Delete);
        requiredWhere(st);
    }

    [[noreturn, gnu::cold, gnu::noinline]] void fail(std::string_view expected)
    {
        skipBlanks();
        // Shows at most 20 characters of what follows the blanks, or "the end"; the message also
        // quotes the whole statement.
        std::string found = m_pos < m_text.size() ? "'" + std::string(m_text.substr(m_pos, 20)) + "'" : "the end";
        throw DbSyntaxError("Syntax error in the statement \"" + std::string(m_text) + "\": expected "
                            + std::string(expected) + ", found " + found + ".");
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    bool accept(char c)
    {
        // Blanks may come before every token, so accept() skips them first.
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!accept(c))
            fail("'" + std::string(1, c) + "'");
    }

    // A keyword, in any letter case, standing as a whole word.
    bool matchWord(std::string_view kw, size_t& end)
    {
        skipBlanks();
        // kw must be lowercase, since only the text's ASCII capitals are lowered. Blanks are
        // skipped even when the word does not match.
        if (m_text.size() - m_pos < kw.size())
            return false;
        for (size_t i = 0; i < kw.size(); ++i) {
            char c = m_text[m_pos + i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != kw[i])
                return false;
        }
        end = m_pos + kw.size();
        // Matches a whole word only: "selectx" does not match select, while "from(" and a word at
        // the very end do.
        return end == m_text.size() || endsName(m_text[end]);
    }

    bool word(std::string_view kw)
    {
        size_t end;
        if (!matchWord(kw, end))
            return false;
        m_pos = end;
        return true;
    }

    // A keyword that is followed by the given character (max( ... ).
    bool wordBefore(std::string_view kw, char next)
    {
        size_t end;
        if (!matchWord(kw, end))
            return false;
        // Looks past blanks without taking them; m_pos stops right after the keyword, and
        // expect('(') skips the blanks afterwards.
        size_t p = end;
        while (p < m_text.size() && isBlank(m_text[p]))
            ++p;
        if (p >= m_text.size() || m_text[p] != next)
            return false;
        m_pos = end;
        return true;
    }

    void expectWord(std::string_view kw)
    {
        if (!word(kw))
            fail("'" + std::string(kw) + "'");
    }

    // A table or column name: bare, or in [...], "..." or `...` with the
    // closing character doubled inside (kept undoubled in the statement).
    std::string_view name(std::string_view what)
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(what);
        char open = m_text[m_pos];
        // A quoted name ends at its closing character unless that character is doubled: [a]]b]
        // reads as a]b, and "x""y" as x"y. An empty quoted name fails.
        if (open == '[' || open == '"' || open == '`') {
            char close = open == '[' ? ']' : open;
            std::string out;
            size_t p = m_pos + 1;
            for (;;) {
                if (p >= m_text.size())
                    fail("the closing " + std::string(1, close) + " of a name");
                if (m_text[p] == close) {
                    if (p + 1 < m_text.size() && m_text[p + 1] == close) {
                        out.push_back(close);
                        p += 2;
                        continue;
                    }
                    break;
                }
                out.push_back(m_text[p++]);
            }
            if (out.empty())
                fail(what);
            m_pos = p + 1;
            // The undoubled copy is kept in the statement, and the returned view points into it.
            return m_st->undoubled.emplace_front(std::move(out));
        }
        const size_t start = m_pos;
        size_t end = start;
        // A bare name runs to the first character of kEndsName, so 'Q1=3' gives Q1; an empty name
        // fails.
        while (end < m_text.size() && !endsName(m_text[end]))
            ++end;
        if (end == start)
            fail(what);
        m_pos = end;
        return m_text.substr(start, end - start);
    }

    int wholeNumber(const std::string& what)
    {
        skipBlanks();
        int v = 0;
        // Reads an int with std::from_chars; text with no number, or a number beyond int, fails.
        auto r = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), v);
        if (r.ec != std::errc() || r.ptr == m_text.data() + m_pos)
            fail(what);
        m_pos = size_t(r.ptr - m_text.data());
        return v;
    }

    // Into v, which is a new Value.
    void value(Value& v)
    {
        skipBlanks();
        // An apostrophe starts a text; anything else must be a number, and number() fails for it.
        if (m_pos < m_text.size() && m_text[m_pos] == '\'')
            text(v);
        else
            number(v);
    }

    // A text between apostrophes, at m_pos: a view of the statement's
    // text, or of the statement's copy where an apostrophe is doubled.
    void text(Value& v)
    {
        v.kind = Value::Text;
        const size_t first = m_pos + 1;
        size_t close = m_text.find('\'', first);
        if (close == std::string_view::npos)
            fail("the closing apostrophe of a text");
        // With no doubled apostrophe after the first closing one, the text is a plain view between
        // the two.
        if (close + 1 >= m_text.size() || m_text[close + 1] != '\'') {
            v.text = m_text.substr(first, close - first);
            m_pos = close + 1;
            return;
        }
        std::string& copy = m_st->undoubled.emplace_front();
        size_t p = first;
        // Each pass appends up to the next apostrophe, and a doubled one adds a single apostrophe
        // and searches on. For 'a''' the text becomes a' and m_pos stops after the last
        // apostrophe.
        for (;;) {
            copy.append(m_text.data() + p, close - p);
            if (close + 1 < m_text.size() && m_text[close + 1] == '\'') {
                copy.push_back('\'');
                p = close + 2;
                close = m_text.find('\'', p);
                if (close == std::string_view::npos)
                    fail("the closing apostrophe of a text");
                continue;
            }
            m_pos = close + 1;
            v.text = copy;
            return;
        }
    }

    void number(Value& v)
    {
        // A number: [+|-] digits [. digits] [e [+|-] digits], its digits
        // gathered as it is read.
        const size_t start = m_pos;
        size_t p = m_pos;
        // The sign is kept out of the text given to from_chars, which does not accept '+'; it is
        // applied at the end from the first character.
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        const size_t mantissa = p;
        // Only the first 19 digits are gathered, which keeps digitValue within uint64_t; the value
        // is used only when there are at most 15.
        uint64_t digitValue = 0; // of the first 19 digits
        int digits = 0;
        int decimals = 0;
        auto readDigits = [&](int& count) {
            for (; p < m_text.size() && isDigit(m_text[p]); ++p, ++count)
                if (digits < 19)
                    digitValue = digitValue * 10 + uint64_t(m_text[p] - '0');
        };
        readDigits(digits);
        // Either part may be empty: '.5' gives 0.5 and '5.' gives 5, but at least one digit is
        // needed.
        if (p < m_text.size() && m_text[p] == '.') {
            ++p;
            int before = digits;
            readDigits(digits);
            decimals = digits - before;
        }
        if (digits == 0)
            fail("a value (a number or a text in apostrophes)");
        bool exponent = false;
        // An 'e' counts only with digits after it; otherwise p stays at the 'e' and the check
        // below fails, as for '1e'.
        if (p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
            size_t q = p + 1;
            if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-'))
                ++q;
            if (q < m_text.size() && isDigit(m_text[q])) {
                while (q < m_text.size() && isDigit(m_text[q]))
                    ++q;
                p = q;
                exponent = true;
            }
        }
        if (p < m_text.size() && !endsName(m_text[p]))
            fail("a value (a number or a text in apostrophes)");
        double magnitude = 0;
        if (!exponent && digits <= 15) {
            // The digits make a whole number below 2^53 and the power of
            // ten is exact: the one division rounds as a full conversion
            // of the text does.
            static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            // For '12.50', digitValue is 1250 and decimals is 2, so 1250 / 100 gives 12.5.
            magnitude = double(digitValue);
            if (decimals > 0)
                magnitude /= kPowersOfTen[decimals];
        } else {
            // Exponents and longer numbers use the full conversion; a value beyond the range of a
            // double fails.
            std::string_view number = m_text.substr(mantissa, p - mantissa);
            auto r = std::from_chars(number.data(), number.data() + number.size(), magnitude);
            if (r.ec != std::errc() || r.ptr != number.data() + number.size() || !std::isfinite(magnitude))
                fail("a number that a column can hold");
        }
        v.kind = Value::Number;
        v.number = m_text[start] == '-' ? -magnitude : magnitude;
        m_pos = p;
    }

    Condition condition()
    {
        Condition c;
        c.column = std::string(name("a column name"));
        expect('=');
        skipBlanks();
        const size_t from = m_pos;
        value(c.value);
        // written keeps the value as it stands in the statement, from its first character to its
        // end: '3.50' stays 3.50, and a text keeps its apostrophes.
        c.written = std::string(m_text.substr(from, m_pos - from));
        return c;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    Statement* m_st = nullptr; // the statement being read
};

} // namespace

Statement parse(std::string_view text)
{
    // A new Parser for each call, so no position or statement carries over.
    return Parser(text).statement();
}

// True when name() would read the whole of it as a bare name. An empty name is false, and so is
// one holding any character that ends a bare name or any control byte below 0x20.
bool isPlainName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (endsName(c) || uint8_t(c) < 0x20)
            return false;
    return true;
}

} // namespace plat::sql
