#include "platform/dbase/SqlParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/dbase/Database.h"

namespace plat::sql {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Characters that end a bare name, by byte.
constexpr auto kEndsName = [] {
    std::array<bool, 256> ends{};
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
        if (word("create")) {
            expectWord("table");
            st.kind = Statement::CreateTable;
            st.table = name("a table name");
            expect('(');
            do {
                ColumnDef col;
                col.name = name("a column name");
                if (word("char")) {
                    col.type = 'C';
                    expect('(');
                    col.width = wholeNumber("the width of column " + col.name);
                    expect(')');
                } else if (word("number")) {
                    col.type = 'N';
                } else if (word("date")) {
                    col.type = 'D';
                } else {
                    fail("a column type (CHAR(n), NUMBER or DATE) for column " + col.name);
                }
                st.columns.push_back(std::move(col));
            } while (accept(','));
            expect(')');
        } else if (word("drop")) {
            expectWord("table");
            st.kind = Statement::DropTable;
            st.table = name("a table name");
        } else if (word("select")) {
            st.kind = Statement::Select;
            if (accept('*')) {
                st.projection = Statement::AllColumns;
            } else if (wordBefore("max", '(')) {
                st.projection = Statement::MaxOf;
                expect('(');
                st.column = name("a column name");
                expect(')');
            } else {
                st.projection = Statement::OneColumn;
                st.column = name("'*' or a column name");
            }
            expectWord("from");
            st.table = name("a table name");
            if (word("where"))
                st.where = condition();
        } else if (word("insert")) {
            expectWord("into");
            st.kind = Statement::Insert;
            st.table = name("a table name");
            expectWord("values");
            expect('(');
            do
                st.values.push_back(value());
            while (accept(','));
            expect(')');
        } else if (word("update")) {
            st.kind = Statement::Update;
            st.table = name("a table name");
            expectWord("set");
            st.assignments.reserve(1 + size_t(std::count(m_text.begin() + long(m_pos), m_text.end(), ',')));
            do {
                std::string column = name("a column name");
                expect('=');
                st.assignments.emplace_back(std::move(column), value());
            } while (accept(','));
            expectWord("where");
            st.where = condition();
        } else if (word("delete")) {
            expectWord("from");
            st.kind = Statement::Delete;
            st.table = name("a table name");
            expectWord("where");
            st.where = condition();
        } else {
            fail("a statement (CREATE TABLE, DROP TABLE, SELECT, INSERT, UPDATE or DELETE)");
        }
        accept(';');
        skipBlanks();
        if (m_pos != m_text.size())
            fail("the end of the statement");
        return st;
    }

private:
    [[noreturn]] void fail(const std::string& expected)
    {
        skipBlanks();
        std::string found = m_pos < m_text.size() ? "'" + std::string(m_text.substr(m_pos, 20)) + "'" : "the end";
        throw DbSyntaxError("Syntax error in the statement \"" + std::string(m_text) + "\": expected " + expected
                            + ", found " + found + ".");
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    bool accept(char c)
    {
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
    // closing character doubled inside.
    std::string name(const std::string& what)
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(what);
        char open = m_text[m_pos];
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
            return out;
        }
        size_t start = m_pos;
        while (m_pos < m_text.size() && !endsName(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start)
            fail(what);
        return std::string(m_text.substr(start, m_pos - start));
    }

    int wholeNumber(const std::string& what)
    {
        skipBlanks();
        int v = 0;
        auto r = std::from_chars(m_text.data() + m_pos, m_text.data() + m_text.size(), v);
        if (r.ec != std::errc() || r.ptr == m_text.data() + m_pos)
            fail(what);
        m_pos = size_t(r.ptr - m_text.data());
        return v;
    }

    Value value()
    {
        skipBlanks();
        Value v;
        if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
            v.kind = Value::Text;
            size_t p = m_pos + 1;
            for (;;) {
                if (p >= m_text.size())
                    fail("the closing apostrophe of a text");
                if (m_text[p] == '\'') {
                    if (p + 1 < m_text.size() && m_text[p + 1] == '\'') {
                        v.text.push_back('\'');
                        p += 2;
                        continue;
                    }
                    break;
                }
                v.text.push_back(m_text[p++]);
            }
            m_valueFrom = m_pos;
            m_pos = p + 1;
            return v;
        }
        // A number: [+|-] digits [. digits] [e [+|-] digits]
        size_t start = m_pos;
        size_t p = m_pos;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        size_t mantissa = p;
        while (p < m_text.size() && isDigit(m_text[p]))
            ++p;
        if (p < m_text.size() && m_text[p] == '.') {
            ++p;
            while (p < m_text.size() && isDigit(m_text[p]))
                ++p;
        }
        bool digits = false;
        for (size_t i = mantissa; i < p; ++i)
            digits = digits || isDigit(m_text[i]);
        if (!digits)
            fail("a value (a number or a text in apostrophes)");
        if (p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
            size_t q = p + 1;
            if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-'))
                ++q;
            if (q < m_text.size() && isDigit(m_text[q])) {
                while (q < m_text.size() && isDigit(m_text[q]))
                    ++q;
                p = q;
            }
        }
        if (p < m_text.size() && !endsName(m_text[p]))
            fail("a value (a number or a text in apostrophes)");
        std::string_view number = m_text.substr(mantissa, p - mantissa);
        double magnitude = 0;
        if (number.size() <= 15 && std::all_of(number.begin(), number.end(), isDigit)) {
            // Up to 15 digits: the whole number is exact in a double.
            int64_t whole = 0;
            for (char c : number)
                whole = whole * 10 + (c - '0');
            magnitude = double(whole);
        } else {
            auto r = std::from_chars(number.data(), number.data() + number.size(), magnitude);
            if (r.ec != std::errc() || r.ptr != number.data() + number.size() || !std::isfinite(magnitude))
                fail("a number that a column can hold");
        }
        v.kind = Value::Number;
        v.number = m_text[start] == '-' ? -magnitude : magnitude;
        m_valueFrom = start;
        m_pos = p;
        return v;
    }

    Condition condition()
    {
        Condition c;
        c.column = name("a column name");
        expect('=');
        c.value = value();
        c.value.written = std::string(m_text.substr(m_valueFrom, m_pos - m_valueFrom));
        return c;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_valueFrom = 0; // where the last value began
};

} // namespace

Statement parse(std::string_view text)
{
    return Parser(text).statement();
}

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
