/*
 * Produces the texts shown for errors and writes error records to a log. operatorText picks the
 * operator's message: an Error's own text when it has one, a memory message for bad_alloc,
 * otherwise a general message that points to Error.log. systemErrorText turns errno codes into
 * phrases. writeErrorLog builds a record of headline, current date and time, detail and further
 * lines. Each line is passed through escapeLogLine, and the record is handed to replaceFile at the
 * path from errorLogPath. logError joins the two for an exception.
 */
#include "platform/core/Errors.h"

#include <cerrno>

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/OperatorStore.h"
#include "platform/core/Utf8Codec.h"

namespace plat {

namespace {

const char* const kErrorLog = "Error.log";

} // namespace

std::string operatorText(const std::exception& error)
{
    // Any std::exception may be passed. An Error whose operator text is empty falls through to the
    // general messages.
    if (const auto* own = dynamic_cast<const Error*>(&error); own && !own->operatorText().empty())
        return own->operatorText();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "Операция не выполнена: программе не хватило памяти. Закройте другие программы и повторите.";
    return "Операция не выполнена из-за внутренней ошибки программы. Подробности записаны в файл Error.log; "
           "сообщите о ней администратору.";
}

std::string unknownErrorText()
{
    return "Неизвестная ошибка.";
}

std::string systemErrorText(int code)
{
    switch (code) {
    case ENOENT: return "файл или папка не найдены";
    case ENOTDIR: return "одна из папок пути не является папкой";
    case EACCES:
    case EPERM: return "нет прав доступа";
    case EROFS: return "диск доступен только для чтения";
    case ENOSPC:
    case EDQUOT: return "нет места на диске";
    case EISDIR: return "это папка или не обычный файл";
    case EEXIST: return "файл уже существует";
    case EBUSY:
    case ETXTBSY: return "файл занят другой программой";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "на месте файла стоит символическая ссылка, по которой программа не пишет";
    case ENOLCK: return "папка не поддерживает блокировку файлов, а без блокировки запись не выполняется";
    case EWOULDBLOCK: return "файл слишком долго занят другой программой; повторите позже";
    case EIO: return "ошибка ввода-вывода диска";
    case EFBIG: return "файл слишком велик";
    case ENOMEM: return "не хватает памяти";
    // Codes without a case keep their number in the text.
    default: return "системная ошибка " + std::to_string(code);
    }
}

std::string escapeLogLine(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        char32_t cp = 0;
        // Valid sequences are copied as their original bytes. A byte that does not decode shows as
        // hex, so 0xFF becomes "\xFF".
        if (!detail::decodeUtf8(text, pos, cp)) {
            // A byte that is no UTF-8 is shown, not copied: the log stays UTF-8.
            const auto byte = static_cast<unsigned char>(text[start]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
            continue;
        }
        switch (cp) {
        // The backslash is doubled so that the escapes written below cannot be mistaken for text.
        case '\\': out += "\\\\"; continue;
        case '\r': out += "\\r"; continue;
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        // The other controls, and the characters that end a line for some
        // readers (NEL, the line and paragraph separators).
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            char code[8];
            const bool wide = cp > 0xFF;
            const int digits = wide ? 4 : 2;
            for (int i = 0; i < digits; ++i)
                code[i] = kHex[(cp >> (4 * (digits - 1 - i))) & 15];
            out += wide ? "\\u" : "\\x";
            out.append(code, static_cast<size_t>(digits));
            continue;
        }
        out.append(text.substr(start, pos - start));
    }
    return out;
}

std::string errorLogPath()
{
    return pathToWrite(kErrorLog, StoreKind::State);
}

void writeErrorLog(const std::string& headline, const std::string& detail, const std::vector<std::string>& furtherLines)
{
    std::string log;
    log += escapeLogLine(headline) + "\r\n";
    log += "Дата - " + escapeLogLine(dateTimeToStr(now())) + "\r\n";
    log += "Описание - " + escapeLogLine(detail) + "\r\n";
    for (const std::string& line : furtherLines)
        log += escapeLogLine(line) + "\r\n";
    // errno is restored after the write, so a caller that logs and then reads errno still sees the
    // earlier value.
    const int saved = errno;
    try {
        replaceFile(errorLogPath(), log);
    } catch (const std::exception&) {
        // The operator's folder for the log cannot be made: the log is
        // passed over, as one that cannot be written.
    }
    errno = saved;
}

void logError(const std::exception& error)
{
    // The operator's message becomes the headline and what() the detail.
    writeErrorLog(operatorText(error), error.what());
}

} // namespace plat
