// The version block: written by the build into the program file, read back
// from the file on disk, and the values the about box and the splash
// window show.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>
#include <cstring>

#include "About.h"
#include "ProjectVersion.h"
#include "Ufmsplash.h"
#include "platform/version/VersionBlock.h"
#include "platform/version/VersionResource.h"

namespace {

using plat::VersionString;
using plat::VersionStringTable;
using plat::VersionTranslation;

// The same three strings go into every string table these tests build; getProductVersion and
// getLegalCopyright read two of them back.
const VersionString kTexts[] = {
    {u"CompanyName", u"Вирмель"},
    {u"LegalCopyright", u"© 2026 Вирмель"},
    {u"ProductVersion", u"3.1.4"},
};

std::vector<uint8_t> block(std::span<const VersionStringTable> tables, std::span<const VersionTranslation> translations)
{
    return plat::buildVersionBlock({{3, 1, 4, 0}, {3, 1, 4, 0}, tables, translations});
}

// A minimal 64-bit little-endian ELF file: a section name table and one
// section with the given name, type and contents.
std::vector<uint8_t> elfFile(const std::string& name, const std::vector<uint8_t>& contents, uint32_t type = 1)
{
    // 64 zero bytes: the size of a 64-bit ELF header, whose fields are filled in below.
    std::vector<uint8_t> f(64, 0);
    // Writes v as 'bytes' little-endian bytes at 'at', growing the file with zeros when the field
    // lies past its end.
    auto put = [&f](size_t at, uint64_t v, int bytes) {
        if (f.size() < at + bytes)
            f.resize(at + bytes, 0);
        for (int i = 0; i < bytes; ++i)
            f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // ELF magic, then class 2 (64-bit), data 1 (little-endian) and version 1.
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(f.data(), ident, sizeof ident);
    put(0x10, 2, 2);      // executable
    put(0x12, 0x3E, 2);   // x86-64
    put(0x14, 1, 4);
    // Header size field: 64.
    put(0x34, 64, 2);
    // The section's contents start right after the header.
    const size_t dataAt = f.size();
    f.insert(f.end(), contents.begin(), contents.end());
    const size_t namesAt = f.size();
    // String table: offset 0 is empty, ".shstrtab" starts at 1 and the section's name at 11 (1 + 9
    // letters + 1 zero byte).
    const std::string names = std::string("\0.shstrtab\0", 11) + name + std::string(1, '\0');
    f.insert(f.end(), names.begin(), names.end());
    // Pads to a multiple of 8 so the section headers start aligned.
    while (f.size() % 8)
        f.push_back(0);
    const size_t headersAt = f.size();
    // Three 64-byte section headers; entry 0 stays all zeros as the null section.
    f.resize(headersAt + 3 * 64, 0);
    // [1] the name table, [2] the section.
    put(headersAt + 64 + 0, 1, 4);
    // Type 3 marks the string table; offset and size follow at +24 and +32.
    put(headersAt + 64 + 4, 3, 4);
    put(headersAt + 64 + 24, namesAt, 8);
    put(headersAt + 64 + 32, names.size(), 8);
    // Name offset 11 points at the section's name in the table; the default type 1 is an ordinary
    // data section.
    put(headersAt + 128 + 0, 11, 4);
    put(headersAt + 128 + 4, type, 4);
    put(headersAt + 128 + 24, dataAt, 8);
    put(headersAt + 128 + 32, contents.size(), 8);
    // Section header table offset, then entry size 64, three entries, and entry 1 as the name
    // table.
    put(0x28, headersAt, 8);
    put(0x3A, 64, 2);
    put(0x3C, 3, 2);
    put(0x3E, 1, 2);
    return f;
}

// EXPECT is used rather than ASSERT because the function returns a value; the path is returned
// either way.
std::string writeFile(const QTemporaryDir& dir, const char* name, const std::vector<uint8_t>& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path.toStdString();
}

std::string stagedProgram()
{
    return qEnvironmentVariable("SONARIS_STAGE").toStdString() + "/velmar";
}

} // namespace

// ------------------------------------------------- the first translation

struct PrefixCase {
    VersionTranslation translation;
    const char16_t* tableName;
    const char* prefix;
};

class StringPrefix : public ::testing::TestWithParam<PrefixCase> {};

// The prefix is "\StringFileInfo\" plus the language and code page as four lowercase hex digits
// each: 0x0419 and 1251 (0x04e3) give 041904e3.
TEST_P(StringPrefix, StringsComeFromTheTableNamedByTheFirstTranslation)
{
    const PrefixCase c = GetParam();
    const VersionStringTable tables[] = {{c.tableName, kTexts}};
    const VersionTranslation translations[] = {c.translation};
    const TSPVersionInfo info(block(tables, translations));
    EXPECT_EQ(info.StringPrefix(), c.prefix);
    EXPECT_EQ(info.getProductVersion(), "3.1.4");
    EXPECT_EQ(info.getLegalCopyright(), "© 2026 Вирмель");
    // getValue takes a full path, here built from the prefix and a key.
    EXPECT_EQ(info.getValue(std::string(c.prefix) + "CompanyName"), "Вирмель");
}

INSTANTIATE_TEST_SUITE_P(
    Translations, StringPrefix,
    ::testing::Values(
        PrefixCase{{0x0419, 1251}, u"041904e3", "\\StringFileInfo\\041904e3\\"},
        // Language 0 puts zero bytes into the value; they do not cut it short.
        PrefixCase{{0x0000, 1200}, u"000004b0", "\\StringFileInfo\\000004b0\\"},
        // A code page above 0x7FFF keeps exactly four digits.
        PrefixCase{{0x0419, 65001}, u"0419fde9", "\\StringFileInfo\\0419fde9\\"},
        // Table names are matched without regard to case.
        PrefixCase{{0x0419, 1251}, u"041904E3", "\\StringFileInfo\\041904e3\\"}));

TEST(TSPVersionInfo, OnlyTheFirstTranslationIsUsed)
{
    // The texts are in the table of the second translation only.
    const VersionStringTable tables[] = {{u"041904e3", kTexts}};
    const VersionTranslation translations[] = {{0x0409, 1252}, {0x0419, 1251}};
    const TSPVersionInfo info(block(tables, translations));
    // The first translation, 0x0409 with 1252 (0x04e4), names table 040904e4, which does not
    // exist, so the getters return empty texts.
    EXPECT_EQ(info.StringPrefix(), "\\StringFileInfo\\040904e4\\");
    EXPECT_EQ(info.getProductVersion(), "");
    EXPECT_EQ(info.getLegalCopyright(), "");
    // The texts are there, under the other table.
    EXPECT_EQ(info.getValue("\\StringFileInfo\\041904e3\\ProductVersion"), "3.1.4");
}

TEST(TSPVersionInfo, MissingPathsAndMissingDataGiveEmptyTexts)
{
    const VersionStringTable tables[] = {{u"041904e3", kTexts}};
    const VersionTranslation translations[] = {{0x0419, 1251}};
    const TSPVersionInfo info(block(tables, translations));
    // A missing key, a table that does not exist and a path of no kind all give "".
    EXPECT_EQ(info.getValue("\\StringFileInfo\\041904e3\\FileDescription"), "");
    EXPECT_EQ(info.getValue("\\StringFileInfo\\041904e4\\ProductVersion"), "");
    EXPECT_EQ(info.getValue("\\Nothing"), "");

    const TSPVersionInfo none(std::vector<uint8_t>{});
    EXPECT_FALSE(none.HasVersionData());
    EXPECT_EQ(none.StringPrefix(), "");
    EXPECT_EQ(none.getProductVersion(), "");
    EXPECT_EQ(none.getLegalCopyright(), "");

    // A block without a translation has no prefix, so no strings.
    const TSPVersionInfo untranslated(block(tables, {}));
    EXPECT_TRUE(untranslated.HasVersionData());
    EXPECT_EQ(untranslated.StringPrefix(), "");
    EXPECT_EQ(untranslated.getProductVersion(), "");
}

TEST(VersionResource, FixedInfoAndTranslationAreBinaryValues)
{
    const VersionStringTable tables[] = {{u"041904e3", kTexts}};
    const VersionTranslation translations[] = {{0x0419, 1251}, {0, 1200}};
    const std::vector<uint8_t> b = block(tables, translations);
    const plat::VersionResource r(b);
    const auto fixed = r.value("\\");
    ASSERT_TRUE(fixed);
    // The root value "\" is the 52-byte fixed-info structure, which begins with the 0xFEEF04BD
    // signature.
    ASSERT_EQ(fixed->size(), 52u);
    EXPECT_EQ((*fixed)[0] | (*fixed)[1] << 8 | (*fixed)[2] << 16 | (*fixed)[3] << 24, 0xFEEF04BD);
    const auto translation = r.value("\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    // Each translation is two little-endian 16-bit words, language then code page: 0x0419, 0x04E3,
    // then 0x0000, 0x04B0.
    EXPECT_EQ(std::vector<uint8_t>(translation->begin(), translation->end()),
              (std::vector<uint8_t>{0x19, 0x04, 0xE3, 0x04, 0x00, 0x00, 0xB0, 0x04}));
}

TEST(VersionResource, ABlockShorterThanItsLengthSaysAnswersNothing)
{
    const VersionStringTable tables[] = {{u"041904e3", kTexts}};
    const VersionTranslation translations[] = {{0x0419, 1251}};
    const std::vector<uint8_t> whole = block(tables, translations);
    ASSERT_EQ(TSPVersionInfo(whole).getProductVersion(), "3.1.4");
    // Every shorter copy of the block, from 0 bytes up to one byte short, must yield no prefix and
    // no value.
    for (size_t size = 0; size < whole.size(); ++size) {
        const TSPVersionInfo info(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_EQ(info.StringPrefix(), "") << size;
        EXPECT_EQ(info.getValue("\\StringFileInfo\\041904e3\\ProductVersion"), "") << size;
    }
}

// ------------------------------------------------------- program files

TEST(ElfSection, ReadsTheNamedSectionOfAnElfFile)
{
    QTemporaryDir dir;
    // The contents include a zero byte, so an equal result shows the section is read by its size
    // and not up to a zero.
    const std::vector<uint8_t> contents = {1, 2, 3, 4, 5, 0, 7};
    EXPECT_EQ(plat::readElfSection(writeFile(dir, "a", elfFile(".vsversioninfo", contents)), ".vsversioninfo"), contents);
    EXPECT_EQ(plat::readElfSection(writeFile(dir, "b", elfFile(".vsversioninfo", contents)), ".other"),
              std::vector<uint8_t>{});
}

TEST(ElfSection, FilesThatAreNotWholeElfFilesGiveNothing)
{
    QTemporaryDir dir;
    const std::vector<uint8_t> contents(100, 0x41);
    std::vector<uint8_t> truncated = elfFile(".vsversioninfo", contents);
    truncated.resize(truncated.size() - 10);   // the section headers are cut
    std::vector<uint8_t> bigEndian = elfFile(".vsversioninfo", contents);
    // Byte 5 is the data encoding; 2 marks a big-endian file.
    bigEndian[5] = 2;
    std::vector<uint8_t> sectionBeyondTheEnd = elfFile(".vsversioninfo", contents);
    // Make the section's size reach past the end of the file.
    const size_t headers = sectionBeyondTheEnd.size() - 3 * 64;
    // Byte 2 of the little-endian size field adds 0x100000 to the size of 100, reaching far past
    // the end of the file.
    sectionBeyondTheEnd[headers + 128 + 32 + 2] = 0x10;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated", truncated},
        {"bigendian", bigEndian},
        {"beyond", sectionBeyondTheEnd},
        {"nobits", elfFile(".vsversioninfo", contents, 8)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(plat::readElfSection(writeFile(dir, c.name, c.bytes), ".vsversioninfo").empty()) << c.name;
    // A file that does not exist gives an empty result too.
    EXPECT_TRUE(plat::readElfSection(dir.filePath("missing").toStdString(), ".vsversioninfo").empty());
}

TEST(TSPVersionInfo, ReadsTheBlockFromAProgramFileOnDisk)
{
    QTemporaryDir dir;
    const VersionStringTable tables[] = {{u"000004b0", kTexts}};
    const VersionTranslation translations[] = {{0, 1200}};
    // The block is put into the section named kVersionSectionName, the name the program-file
    // reader looks for.
    const std::string file = writeFile(dir, "prog", elfFile(plat::kVersionSectionName, block(tables, translations)));
    const TSPVersionInfo info(file);
    EXPECT_EQ(info.StringPrefix(), "\\StringFileInfo\\000004b0\\");
    EXPECT_EQ(info.getProductVersion(), "3.1.4");
}

TEST(TSPVersionInfo, TheProgramFileCarriesTheProjectsVersionAndCopyright)
{
    const TSPVersionInfo info(stagedProgram());
    ASSERT_TRUE(info.HasVersionData());
    // The staged program's block uses table 041904e3: language 0x0419, code page 1251.
    EXPECT_EQ(info.StringPrefix(), "\\StringFileInfo\\041904e3\\");
    EXPECT_EQ(info.getProductVersion(), SONARIS_PROJECT_VERSION);
    EXPECT_EQ(info.getLegalCopyright(), SONARIS_PROJECT_COPYRIGHT);
}

TEST(TSPVersionInfo, TheRunningProgramIsReadByDefault)
{
    // The test program carries no version block.
    EXPECT_NE(plat::runningProgramPath().find("view_tests"), std::string::npos);
    const TSPVersionInfo info;
    EXPECT_FALSE(info.HasVersionData());
    EXPECT_EQ(info.getProductVersion(), "");
}

// ------------------------------------------------ about box and splash

TEST(TAboutForm, ShowsTheProgramsVersionAndCopyrightOverItsPicture)
{
    TAboutForm about(nullptr, stagedProgram());
    EXPECT_EQ(about.windowTitle(), "О программе...");
    EXPECT_EQ(about.lbVersion->text(), QString("Версия ") + SONARIS_PROJECT_VERSION);
    EXPECT_EQ(about.lbCopyright->text(), SONARIS_PROJECT_COPYRIGHT);
    // Only the horizontal part of the alignment is compared.
    EXPECT_EQ(about.lbCopyright->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(about.Image1->pixmap().size(), QSize(467, 263));
    EXPECT_EQ(about.size(), QSize(467, 263));
    EXPECT_EQ(about.Button1->text(), "OK");
    EXPECT_EQ(about.lbVersion->font().pixelSize(), 13);
    EXPECT_EQ(about.lbCopyright->font().family(), "Times New Roman");
}

TEST(TAboutForm, WithoutAVersionBlockTheLabelsStayEmpty)
{
    QTemporaryDir dir;
    // Texts only under the second translation, and a file without a block.
    const VersionStringTable tables[] = {{u"041904e3", kTexts}};
    const VersionTranslation translations[] = {{0x0409, 1252}, {0x0419, 1251}};
    // A block whose texts lie only under the second translation, a file without the version
    // section, and an empty path, which the about box reads as the running test program.
    const std::string files[] = {
        writeFile(dir, "second", elfFile(plat::kVersionSectionName, block(tables, translations))),
        writeFile(dir, "plain", elfFile(".data", {1, 2, 3})),
        "",   // the running test program
    };
    for (const std::string& file : files) {
        TAboutForm about(nullptr, file);
        // The label keeps its "Версия " prefix with nothing after it.
        EXPECT_EQ(about.lbVersion->text(), "Версия ") << file;
        EXPECT_EQ(about.lbCopyright->text(), "") << file;
    }
}

TEST(TAboutForm, OkClosesTheBox)
{
    TAboutForm about(nullptr, stagedProgram());
    about.show();
    QTest::mouseClick(about.Button1, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    // OK accepts the dialog, unlike the picture viewer, whose closing paths reject it.
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(TSplashForm, ShowsTheVersionAndStaysOnTopWithoutBorder)
{
    // The splash is created with new and watched through a QPointer, which becomes null once it is
    // deleted.
    QPointer<TSplashForm> splash = new TSplashForm(stagedProgram());
    EXPECT_EQ(splash->lbVersion->text(), QString("Версия ") + SONARIS_PROJECT_VERSION);
    EXPECT_EQ(splash->lbCopyright->text(), SONARIS_PROJECT_COPYRIGHT);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->Timer1->interval(), 3000);
    // The three-second timer is already running straight after construction.
    EXPECT_TRUE(splash->Timer1->isActive());
    splash->close();
    // Closing only queues the deletion; delivering the deferred-delete events runs it, so the
    // QPointer is null afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST(TSplashForm, ItsTimerClosesAndDeletesIt)
{
    QPointer<TSplashForm> splash = ShowSplash();
    ASSERT_TRUE(splash->isVisible());
    // The interval is shortened to 20 ms and the timer restarted, so the test need not wait three
    // seconds.
    splash->Timer1->setInterval(20);
    splash->Timer1->start();
    QElapsedTimer waited;
    waited.start();
    // Events and deferred deletions are delivered until the splash is gone, for at most 5 seconds,
    // so a broken timer fails the test instead of hanging it.
    while (splash && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(splash.isNull());
}
