// The data delivered beside the program, as the build stages it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <set>

#include "Definitions.h"
#include "platform/core/IniFile.h"

namespace {

QString stage()
{
    return qEnvironmentVariable("SONARIS_STAGE");
}

std::set<int> picturesOfTheVocabulary()
{
    std::set<int> numbers;
    for (int food = 0; food < g_ProductCount; ++food)
        for (int i = 0; i < g_PictureCounts[food]; ++i)
            numbers.insert(g_PictureLists[food][i]);
    return numbers;
}

} // namespace

TEST(DeliveredData, EveryPictureTheVocabularyNamesIsAStagedJpegThatLoads)
{
    ASSERT_FALSE(stage().isEmpty());
    const std::set<int> numbers = picturesOfTheVocabulary();
    ASSERT_EQ(numbers.size(), 44u); // 51 list entries, several foods share a picture
    for (int n : numbers) {
        const QString path = stage() + "/" + QString::fromStdString(g_AlbumDir) + QStringLiteral("p%1.jpg").arg(n);
        SCOPED_TRACE(path.toStdString());
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "jpeg");
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // Drawn for an 800-pixel-wide screen, where the viewer shows
        // pictures at their own size.
        EXPECT_EQ(image.size(), QSize(600, 450));
    }
}

TEST(DeliveredData, PicturesOfDifferentPortionsDiffer)
{
    // The four pasta portions of food 9 are four different drawings.
    std::set<QByteArray> contents;
    for (int i = 0; i < g_PictureCounts[8]; ++i) {
        QFile f(stage() + QStringLiteral("/Album/p%1.jpg").arg(g_PictureLists[8][i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        contents.insert(f.readAll());
    }
    EXPECT_EQ(contents.size(), 4u);
}

TEST(DeliveredData, TheProgramPictureIsBuiltIntoTheProgram)
{
    const QImage picture(QStringLiteral(":/Sonaris.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(467, 263));
}

TEST(DeliveredData, TheHelpStartPageIsStagedAndItsLinksResolve)
{
    const QString folder = stage() + "/Help/";
    QFile index(folder + "index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("Сонарис")));
    // Every page the contents link to is there.
    qsizetype from = 0;
    int links = 0;
    while ((from = html.indexOf(QStringLiteral("href=\""), from)) >= 0) {
        from += 6;
        const QString target = html.mid(from, html.indexOf('"', from) - from);
        EXPECT_TRUE(QFile::exists(folder + target)) << target.toStdString();
        ++links;
    }
    EXPECT_GE(links, 7);
}

TEST(DeliveredData, EveryFoodHasAPortionHintInGrams)
{
    // The program loads the hints from the folder current at start-up: the
    // staged installation's.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(stage()));
    const bool loaded = LoadConstants();
    QDir::setCurrent(before);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(g_WeightHints);
    for (int food = 1; food <= g_ProductCount; ++food) {
        const std::string& hint = (*g_WeightHints)[food - 1];
        SCOPED_TRACE(food);
        EXPECT_FALSE(hint.empty());
        // A household measure with its weight: "1 ломтик черного хлеба = 30 г".
        EXPECT_NE(hint.find(" = "), std::string::npos) << hint;
        EXPECT_NE(hint.find(" г"), std::string::npos) << hint;
    }
    g_WeightHints.reset();
    // No key beyond the 72 (a misspelt key would leave its food's hint empty).
    const plat::IniFile file(stage().toStdString() + "/WeightHints.ini");
    EXPECT_EQ(file.readSection("WeightHints").size(), static_cast<size_t>(g_ProductCount));
}
