/*
 * Builds encoding objects for UTF-8, Windows-1251 and iconv single-byte code pages, and converts
 * between their bytes and UTF-8. A single-byte page is a table holding the UTF-8 form of each of
 * its 256 bytes, plus a reverse map from characters at U+0080 and above to bytes; setByte fills
 * both, decode reads the table and encode reads the map. find turns a file's code page name into
 * an iconv name and answers UTF-8 and CP1251 from process-wide objects. Any other page is built
 * once through fromIconv and kept, null results included, under a mutex.
 */
#include "platform/core/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <mutex>

#include "platform/core/Codepage.h"
#include "platform/core/Utf8Codec.h"

namespace plat {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The iconv name of a code page as files name it: iconv spellings, Windows
// code page numbers and the ESRI forms ("88595" for ISO-8859-5).
std::string iconvName(std::string_view raw)
{
    // A UTF-8 byte-order mark before the name is dropped.
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!raw.empty() && blank(raw.front()))
        raw.remove_prefix(1);
    while (!raw.empty() && blank(raw.back()))
        raw.remove_suffix(1);
    std::string name = upperAscii(raw);
    // "ANSI 1251" or "OEM 866" keeps only what follows the first blank, so "OEM 866" becomes
    // "866".
    if (name.rfind("ANSI ", 0) == 0 || name.rfind("OEM ", 0) == 0)
        name = name.substr(name.find(' ') + 1);
    // A number of at most six digits cannot overflow stoi. For example, 28595 gives "ISO-8859-5"
    // (28595 - 28590), "88595" starts with 8859 and also gives "ISO-8859-5", and "866" falls
    // through to "CP866".
    if (allDigits(name) && name.size() <= 6) {
        int number = std::stoi(name);
        if (number == 65001)
            return "UTF-8";
        if (number == 20866)
            return "KOI8-R";
        if (number == 21866)
            return "KOI8-U";
        if (number >= 28591 && number <= 28605)
            return "ISO-8859-" + std::to_string(number - 28590);
        if (name.rfind("8859", 0) == 0 && name.size() > 4)
            return "ISO-8859-" + name.substr(4);
        return "CP" + name;
    }
    // Any other name reaches iconv only when it has 1 to 40 letters, digits, '-', '_', '.' or ':';
    // otherwise the empty result makes find return null.
    if (name.empty() || name.size() > 40)
        return std::string();
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.' || c == ':'))
            return std::string();
    // These spellings map to the names that find answers from the built-in objects.
    if (name == "UTF8")
        return "UTF-8";
    if (name == "WINDOWS-1251" || name == "WIN1251")
        return "CP1251";
    return name;
}

} // namespace

TextEncoding::TextEncoding(std::string name, bool utf8) : m_name(std::move(name)), m_utf8(utf8) {}

// Keeps the byte's UTF-8 form (at most four bytes) and its length. Characters from U+0080 up also
// go into the reverse map; encode copies ASCII directly and never looks it up.
void TextEncoding::setByte(unsigned char byte, char32_t cp)
{
    std::string form;
    detail::appendUtf8(form, cp);
    std::copy(form.begin(), form.end(), m_forms[byte].begin());
    m_lengths[byte] = uint8_t(form.size());
    if (cp >= 0x80)
        m_bytes.emplace(cp, byte);
}

const TextEncoding& TextEncoding::windows1251()
{
    // Built on the first call from the cp1251ToUtf8 form of each of the 256 bytes. It is allocated
    // and never deleted, so the returned reference stays valid for the whole process.
    static const TextEncoding* encoding = [] {
        auto* e = new TextEncoding("Windows-1251", false);
        for (int b = 0; b < 256; ++b) {
            char byte = char(b);
            std::string form = cp1251ToUtf8(std::string_view(&byte, 1));
            size_t pos = 0;
            char32_t cp = kReplacement;
            detail::decodeUtf8(form, pos, cp);
            e->setByte(static_cast<unsigned char>(b), cp);
        }
        return e;
    }();
    return *encoding;
}

const TextEncoding& TextEncoding::utf8()
{
    static const TextEncoding* encoding = new TextEncoding("UTF-8", true);
    return *encoding;
}

// A single-byte code page read from iconv, byte by byte: null when a byte
// starts a longer sequence or ASCII does not stay ASCII.
std::unique_ptr<TextEncoding> TextEncoding::fromIconv(const std::string& iconvName, std::string shownName)
{
    // UTF-32LE makes each converted character exactly four bytes in a known order. If iconv_open
    // fails, the system cannot convert that name.
    iconv_t cd = ::iconv_open("UTF-32LE", iconvName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    std::unique_ptr<TextEncoding> e(new TextEncoding(std::move(shownName), false));
    bool good = true;
    for (int b = 0; b < 256 && good; ++b) {
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        unsigned char out[16];
        char* src = &in;
        size_t srcLeft = 1;
        char* dst = reinterpret_cast<char*>(out);
        size_t dstLeft = sizeof out;
        size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        size_t produced = sizeof out - dstLeft;
        char32_t cp = kReplacement;
        // Only EILSEQ leaves the byte at U+FFFD and goes on. Any other failure, or output other
        // than one four-byte unit, rejects the whole code page.
        if (r == size_t(-1)) {
            if (errno != EILSEQ) // EINVAL: the byte starts a longer sequence
                good = false;
        } else if (produced == 4) {
            // Little-endian assembly of the unit: bytes 14 04 00 00 give 0x414.
            cp = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
        } else {
            good = false;
        }
        // A byte below 0x80 must decode to itself, so ASCII stays the same on file and in memory.
        if (b < 0x80 && cp != char32_t(b))
            good = false;
        if (good)
            e->setByte(static_cast<unsigned char>(b), cp);
    }
    ::iconv_close(cd);
    if (!good)
        return nullptr;
    // A byte without a character decodes to U+FFFD but is no form of it.
    e->m_bytes.erase(kReplacement);
    return e;
}

const TextEncoding* TextEncoding::find(std::string_view name)
{
    // The cache key is the iconv name, so "866" and "CP866" share one object.
    std::string iconv = iconvName(name);
    if (iconv.empty())
        return nullptr;
    if (iconv == "UTF-8")
        return &utf8();
    if (iconv == "CP1251")
        return &windows1251();
    // The map is allocated and never destroyed, so returned pointers stay valid for the whole
    // process. The mutex covers both the lookup and the first build.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TextEncoding>>* known =
        new std::map<std::string, std::unique_ptr<TextEncoding>>();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known->find(iconv);
    if (it == known->end())
        it = known->emplace(iconv, fromIconv(iconv, iconv)).first;
    return it->second.get();
}

void TextEncoding::decode(std::string_view bytes, std::string& out) const
{
    // UTF-8 input is copied one valid sequence at a time. Each byte that decodeUtf8 rejects
    // becomes one U+FFFD, because it moves past one byte on failure.
    if (m_utf8) {
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t start = pos;
            char32_t cp;
            if (detail::decodeUtf8(bytes, pos, cp))
                out.append(bytes.data() + start, pos - start);
            else
                detail::appendUtf8(out, kReplacement);
        }
        return;
    }
    // Makes room for four output bytes per input byte, the longest form, and writes through a raw
    // pointer. The final resize trims the string to what was written.
    size_t at = out.size();
    out.resize(at + bytes.size() * 4);
    char* dst = out.data() + at;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *dst++ = c;
            continue;
        }
        // A length of 0 means setByte never ran for this byte; the three bytes written are the
        // UTF-8 form of U+FFFD.
        size_t length = m_lengths[b];
        if (length == 0) {
            *dst++ = '\xEF';
            *dst++ = '\xBF';
            *dst++ = '\xBD';
            continue;
        }
        // All four bytes of the form: the room is there (four per byte),
        // and a fixed-size copy is a single move.
        std::memcpy(dst, m_forms[b].data(), 4);
        // The pointer moves by the form's real length only, so the extra bytes copied are
        // overwritten by the next character or cut off by the final resize.
        dst += length;
    }
    out.resize(size_t(dst - out.data()));
}

std::string TextEncoding::decode(std::string_view bytes) const
{
    std::string out;
    decode(bytes, out);
    return out;
}

bool TextEncoding::encode(std::string_view utf8, std::string& bytes) const
{
    if (m_utf8) {
        // The whole text is checked before anything is appended, so a failed UTF-8 encode adds
        // nothing.
        if (!isValidUtf8(utf8))
            return false;
        bytes.append(utf8);
        return true;
    }
    size_t pos = 0;
    while (pos < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[pos]);
        if (lead < 0x80) {
            bytes.push_back(char(lead));
            ++pos;
            continue;
        }
        char32_t cp;
        if (!detail::decodeUtf8(utf8, pos, cp))
            return false;
        // A character missing from the reverse map has no byte in this code page, so the encode
        // fails.
        auto it = m_bytes.find(cp);
        if (it == m_bytes.end())
            return false;
        bytes.push_back(char(it->second));
    }
    return true;
}

} // namespace plat
