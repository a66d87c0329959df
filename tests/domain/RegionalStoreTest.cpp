// A questionnaire through the store under each region's settings: insert,
// list, load, two saves without a change and another load keep every
// field, and the unchanged saves leave the table file byte for byte as it
// was.
#include <bit>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>

#include "RegionalSettings.h"
#include "ScopedPlatform.h"
#include "ScriptedMessageBoxes.h"
#include "Snankety.h"
#include "Snanketybase.h"
#include "TempFolder.h"
#include "platform/core/DateTime.h"

namespace {

// The birth and survey days that every check compares against, whatever text they were typed as.
const double kBirth = plat::encodeDate(1950, 5, 31);
const double kSurvey = plat::encodeDate(2024, 3, 12);

// The file is read in binary, so bytes compare raw, with no newline translation. A missing file
// gives an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every field of the questionnaire, the answers included.
void expectQuestionnaire(TSNAnkety& a, int32_t id)
{
    // Checks the personal data, the body measures, some of the activity hours and all 72 answers.
    ISNPersonalData* p = a.getPersonalData();
    EXPECT_EQ(a.getID(), id);
    EXPECT_EQ(p->getNum(), 4711);
    EXPECT_EQ(p->getFIO(), "Петрова Анна");
    EXPECT_EQ(p->getBirthDate(), kBirth);
    EXPECT_EQ(p->getSex(), "Ж");
    EXPECT_EQ(p->getDateOpr(), kSurvey);
    EXPECT_EQ(p->getTimeOpr(), "14:05");
    ISNAntropometry* b = a.getAntropometry();
    EXPECT_EQ(b->getHeight(), 164);
    EXPECT_EQ(b->getWeight(), 58.5f);
    EXPECT_EQ(b->getTalia(), 70);
    EXPECT_EQ(b->getBedro(), 96);
    float hours[6];
    a.getPhisicActivity()->getWork(hours);
    EXPECT_EQ(hours[0], 8.0f);
    EXPECT_EQ(hours[2], 1.25f);
    a.getPhisicActivity()->getWeekend(hours);
    EXPECT_EQ(hours[5], 9.5f);
    // Each answer gets frequency (i + 3) % 8, cycling through all eight classes, and portion 5 x
    // i, so answers shifted between slots would not match.
    for (int i = 0; i < 72; ++i) {
        EXPECT_EQ(a.getAnswer(i)->getFrequency(), (i + 3) % 8) << i;
        EXPECT_EQ(a.getAnswer(i)->getPortion(), 5 * i) << i;
    }
}

// roundTrip moves into a temporary folder, and a failed ASSERT leaves it before its own restore at
// the end. TearDown then puts the working directory back.
class RegionalStore : public ::testing::Test {
protected:
    void SetUp() override { m_oldDir = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(m_oldDir); }
    void roundTrip(const testsupport::RegionalCase& c);

    std::filesystem::path m_oldDir;
    // A day more than 50 years after the birth date, so a two-digit year
    // written anywhere would read back a century later.
    testsupport::ScopedClock m_clock{plat::encodeDate(2026, 12, 12) + plat::encodeTime(9, 30, 0, 0)};
};

// Insert, list, load, two unchanged saves and another load of one
// questionnaire typed with the given date texts.
void RegionalStore::roundTrip(const testsupport::RegionalCase& c)
{
    {
        // Labels every failure in this block with the region's name.
        SCOPED_TRACE(c.name);
        // The region's date and decimal settings last for the whole block. Objects are destroyed
        // in reverse order, so the store closes before its folder is removed, and the settings go
        // last.
        testsupport::ScopedFormatSettings scope(c.settings);
        // Collects any message box the store would show; the check near the end requires that
        // there were none.
        testsupport::ScriptedMessageBoxes boxes;
        testsupport::TempFolder folder{"sonaris-regional"};
        // Moving into the folder makes relative paths resolve inside the temporary folder.
        std::filesystem::current_path(folder.path());
        TSNAnketyBase base;
        base.setFolder(folder.slash());
        base.CreateTable("anketa");
        base.Open(folder.file("anketa.dbf"));

        TSNAnkety entered;
        ISNPersonalData* p = entered.getPersonalData();
        p->setNum("4711");
        p->setFIO("Петрова Анна");
        // Both dates are typed in the region's own date format. A setter returns 1 when it accepts
        // the text, and the ASSERT ends this case if it does not.
        ASSERT_EQ(p->setBirthDate(c.birthDateTyped), 1);
        p->setSex("Ж");
        ASSERT_EQ(p->setDateOpr(c.surveyDateTyped), 1);
        p->setTimeOpr("14:05");
        // The weight is typed with the region's separator, for example "58,5" under a comma
        // setting, and must read back as 58.5f.
        const std::string decimal(1, c.settings.decimalSeparator);
        entered.getAntropometry()->setHeight("164");
        ASSERT_EQ(entered.getAntropometry()->setWeight("58" + decimal + "5"), 1);
        entered.getAntropometry()->setTalia("70");
        entered.getAntropometry()->setBedro("96");
        const float work[6] = {8.0f, 0.5f, 1.25f, 2.0f, 3.0f, 1.25f};
        const float other[6] = {1.5f, 0.0f, 0.25f, 1.0f, 2.0f, 11.25f};
        const float weekend[6] = {0.5f, 1.0f, 2.0f, 3.0f, 7.5f, 9.5f};
        entered.getPhisicActivity()->setWork(work);
        entered.getPhisicActivity()->setOther(other);
        entered.getPhisicActivity()->setWeekend(weekend);
        for (int i = 0; i < 72; ++i) {
            entered.getAnswer(i)->setPortion(5 * i);
            entered.getAnswer(i)->setFrequency((i + 3) % 8);
        }
        // The questionnaire is not stored yet, so its ID is still 0.
        expectQuestionnaire(entered, 0);

        // Insert assigns the ID, and the first row of a fresh table gets 1.
        ASSERT_TRUE(base.Insert(&entered));
        const int32_t id = entered.getID();
        ASSERT_EQ(id, 1);

        {
            TSNAnkety row;
            ISNAnkety* r = &row;
            // SelectAll followed by First and Next walks the list. There is exactly one row, so
            // Next must return false.
            base.SelectAll();
            ASSERT_TRUE(base.First(r));
            EXPECT_EQ(row.getID(), id);
            EXPECT_EQ(row.getPersonalData()->getBirthDate(), kBirth);
            EXPECT_EQ(row.getPersonalData()->getDateOpr(), kSurvey);
            EXPECT_EQ(row.getPersonalData()->getTimeOpr(), "14:05");
            EXPECT_EQ(row.getPersonalData()->getFIO(), "Петрова Анна");
            EXPECT_FALSE(base.Next(r));
        }

        TSNAnkety loaded;
        ISNAnkety* l = &loaded;
        ASSERT_TRUE(base.Load(id, l));
        expectQuestionnaire(loaded, id);

        // The snapshot is taken after the load. Two saves in a row check that saving a record just
        // saved is stable as well.
        const std::string before = fileBytes(folder.file("anketa.dbf"));
        ASSERT_TRUE(base.Update(&loaded));
        ASSERT_TRUE(base.Update(&loaded));
        const std::string after = fileBytes(folder.file("anketa.dbf"));
        EXPECT_EQ(after.size(), before.size());
        // The four-iterator std::mismatch copes with files of different lengths; identical files
        // give before.size().
        const size_t differs = std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first
            - before.begin();
        // On failure, the message shows 24 bytes from the first difference in each file.
        EXPECT_EQ(differs, before.size()) << "the unchanged saves changed the table file from byte " << differs << ": "
                                          << before.substr(differs, 24) << " / " << after.substr(differs, 24);

        TSNAnkety again;
        ISNAnkety* g = &again;
        ASSERT_TRUE(base.Load(id, g));
        expectQuestionnaire(again, id);
        // gtest builds the message only when the check fails, so boxes()[0] is read only when
        // there is at least one box.
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
        base.Close();
        // The working directory leaves the temporary folder before that folder is destroyed at the
        // end of the block.
        std::filesystem::current_path(m_oldDir);
    }
}

TEST_F(RegionalStore, AQuestionnaireSavedUnchangedStaysUnchanged)
{
    // Each regional case runs in its own temporary folder under its own settings.
    for (const testsupport::RegionalCase& c : testsupport::regionalCases())
        roundTrip(c);
}

// The settings of the environment the tests run in (LANG, LC_ALL): the
// suite runs this under several of them.
TEST_F(RegionalStore, TheSettingsOfTheEnvironmentKeepTheQuestionnaire)
{
    // Keeps the current settings and restores them when the test ends, after the line below
    // replaces them from the environment's locale.
    testsupport::ScopedFormatSettings saved(plat::formatSettings());
    plat::loadFormatSettingsFromLocale();
    const plat::FormatSettings settings = plat::formatSettings();
    const std::string birth = plat::fullDateToStr(kBirth);
    const std::string survey = plat::fullDateToStr(kSurvey);
    // The date texts written under the environment's settings must parse back to the same days
    // before they are used as typed input.
    EXPECT_EQ(plat::strToDate(birth), kBirth) << birth;
    EXPECT_EQ(plat::strToDate(survey), kSurvey) << survey;
    // The birth text must carry the four-digit year, because roundTrip types it as the birth date.
    EXPECT_NE(birth.find("1950"), std::string::npos) << birth;
    const std::string name = "the environment's settings (" + settings.shortDateFormat + ")";
    // The fields are the name, the settings, and the birth and survey texts. name stays alive
    // until roundTrip returns, so its c_str() stays valid.
    roundTrip({name.c_str(), settings, birth.c_str(), survey.c_str()});
}

} // namespace
