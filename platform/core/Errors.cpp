#include "platform/core/Errors.h"

#include <cerrno>

#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/core/Codepage.h"
#include "platform/core/DateTime.h"

namespace plat {

namespace {

const char* const kErrorLog = "Error.log";

} // namespace

std::string operatorText(const std::exception& error)
{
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
    default: return "системная ошибка " + std::to_string(code);
    }
}

void writeErrorLog(const std::string& headline, const std::string& detail, const std::string& furtherLines)
{
    std::string log;
    log += headline + "\r\n";
    log += "Дата - " + dateTimeToStr(now()) + "\r\n";
    log += "Описание - " + detail + "\r\n";
    log += furtherLines;
    const int saved = errno;
    replaceFile(kErrorLog, utf8ToCp1251(log));
    errno = saved;
}

void logError(const std::exception& error)
{
    writeErrorLog(operatorText(error), error.what());
}

} // namespace plat
