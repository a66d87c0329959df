/*
 * Reads the PDF report folder from the environment and reserves an empty, uniquely named PDF file
 * in it, making the folder first and adding numbered suffixes while a name is taken.
 */
#include "ReportPdf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"

namespace plat {

std::string reportPdfFolder()
{
    const char* folder = std::getenv("SONARIS_REPORT_PDF");
    return folder ? std::string(folder) : std::string();
}

std::string newReportPdfFile(const std::string& folder, const std::string& stem)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw FileError("Не удалось создать папку для отчетов PDF \"" + folder + "\": " + systemErrorText(ec.value()) + ".",
                        "Cannot create the PDF report folder '" + folder + "': " + ec.message() + ".");
    // The name is the stem, the clock's time to the millisecond and a suffix; the first try has no
    // suffix and later ones have "-2", "-3" and so on.
    const std::string base = folder + "/" + stem + "-" + formatDateTime("yyyymmdd-hhnnss-zzz", now());
    for (int n = 1;; ++n) {
        const std::string name = base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".pdf";
        // O_EXCL fails with EEXIST when the name exists, so two reports started in the same
        // millisecond still get different files. Only the name is kept, so the descriptor is
        // closed at once.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any error other than a taken name ends the search, and so do 10000 tries.
        if (errno != EEXIST || n >= 10000)
            throw FileError("Не удалось создать файл отчета PDF в папке \"" + folder + "\": " + systemErrorText(errno)
                                + ".",
                            "Cannot create a PDF report file in '" + folder + "': " + std::strerror(errno) + ".");
    }
}

} // namespace plat
