// The export with the real base report plug-in (Tesmar.so of the staged
// installation, copied with its tables into a folder of the test's own):
// the figures the plug-in computes reach the workbook, and the plug-in's
// work tables are gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExportFixture.h"
#include "ReportRecorder.h"
#include "TempFolder.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

class ExportWithBaseReport : public ExportFixture {
public:
    std::string plugIn() const override
    {
        if (m_plugin.empty()) {
            for (const auto& entry : fs::directory_iterator(fs::path(std::getenv("SONARIS_STAGE")) / "Tesmar"))
                fs::copy_file(entry.path(), fs::path(m_folder.path()) / entry.path().filename());
            m_plugin = m_folder.file("Tesmar.so");
        }
        return m_plugin;
    }

    testsupport::TempFolder m_folder{"sonaris-tesmar"};
    mutable std::string m_plugin;
    // The plug-in makes its report server when it is created; the export
    // sends it nothing.
    std::unique_ptr<testsupport::ReportRecorder> m_recorder;
};

} // namespace

TEST_F(ExportWithBaseReport, TheBaseReportsFiguresReachTheWorkbook)
{
    m_recorder = std::make_unique<testsupport::ReportRecorder>();
    enterQuestionnaires({"70,5"});
    // A second questionnaire that eats something.
    mainwin_test::Typed t;
    t.num = "102";
    t.fio = "Петрова Анна Сергеевна";
    t.man = false;
    enterAndSave(t);
    for (int food = 0; food < 72; food += 7) {
        form->m_Ankety.getAnswer(food)->setPortion(100 + food);
        form->m_Ankety.getAnswer(food)->setFrequency(1 + food % 7);
    }
    ASSERT_TRUE(form->SaveAnkety());
    form->LVTB_AnketySelectClick();
    boxes.clear();

    form->ChemExportMenuClick();
    for (const auto& b : boxes.boxes())
        ADD_FAILURE() << b.caption << ": " << b.text;
    xlsxtest::Book book = shownBook();

    EXPECT_EQ(valueOf(book, "NUMBER", 0), "101");
    EXPECT_EQ(valueOf(book, "WEIGHT", 0), "70.5");
    EXPECT_EQ(valueOf(book, "SEX", 0), "М");
    EXPECT_EQ(valueOf(book, "NUMBER", 1), "102");
    EXPECT_EQ(valueOf(book, "FIO", 1), "Петрова Анна Сергеевна");
    EXPECT_EQ(valueOf(book, "SEX", 1), "Ж");
    for (const char* energy : {"EnergPotrWorkDown", "EnergPotrWorkUp", "EnergPotrWeekendDown", "EnergPotrWeekendUp"})
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(book.cell(cellOf(book, energy, k)).type, "n") << energy;
    // Nothing eaten, nothing taken in; the second questionnaire's daily
    // totals are positive numbers in the system's format.
    for (const char* nutrient : {"CALORIES", "PROTEIN", "FAT", "CARBOHYD"}) {
        EXPECT_EQ(valueOf(book, nutrient, 0), "0") << nutrient;
        EXPECT_EQ(book.cell(cellOf(book, nutrient, 1)).type, "n") << nutrient;
        EXPECT_GT(std::stod(valueOf(book, nutrient, 1)), 0) << nutrient;
    }
    // The plug-in dropped its work tables when it was freed.
    EXPECT_FALSE(fs::exists(m_folder.file("chemrpt.dbf")));
    EXPECT_FALSE(plat::isLibraryLoaded(m_plugin));
    for (const auto& call : m_recorder->calls("SNBaseReport"))
        EXPECT_TRUE(call.operation == "create" || call.operation == "destroy") << call.str();
}

// One export of three questionnaires: a whole one, one without a name or
// sex, one whose daily totals do not fit the plug-in's work table (a
// portion of 1,000,000 g eaten daily). Every row is the questionnaire's
// own; figures that could not be computed are left empty, never written
// as zeros, and one message at the end names the questionnaire and why.
TEST_F(ExportWithBaseReport, EveryRowIsItsOwnQuestionnaireAndMissingFiguresAreNamed)
{
    m_recorder = std::make_unique<testsupport::ReportRecorder>();
    createDatabase("anketa.dbf");
    mainwin_test::Typed whole;
    whole.num = "101";
    whole.fio = "Петрова Анна Сергеевна";
    whole.man = false;
    whole.weight = "72,5";
    enterAndSave(whole);
    for (int food = 0; food < 72; food += 7) {
        form->m_Ankety.getAnswer(food)->setPortion(100 + food);
        form->m_Ankety.getAnswer(food)->setFrequency(1 + food % 7);
    }
    ASSERT_TRUE(form->SaveAnkety());

    // Imported without a name or sex.
    TSNAnkety unnamed;
    unnamed.getPersonalData()->setNum("102");
    unnamed.getAntropometry()->setWeight("60");
    ASSERT_TRUE(form->m_pBase->Insert(&unnamed));

    mainwin_test::Typed huge;
    huge.num = "103";
    huge.fio = "Сидоров Петр Ильич";
    huge.weight = "90";
    enterAndSave(huge);
    form->m_Ankety.getAnswer(0)->setPortion(1000000);
    form->m_Ankety.getAnswer(0)->setFrequency(7);
    ASSERT_TRUE(form->SaveAnkety());
    form->LVTB_AnketySelectClick();
    boxes.clear();

    form->ChemExportMenuClick();
    xlsxtest::Book book = shownBook();

    // The whole questionnaire: its own figures, as numbers and a date.
    EXPECT_EQ(valueOf(book, "FIO", 0), "Петрова Анна Сергеевна");
    EXPECT_EQ(book.cell(cellOf(book, "FIO", 0)).type, "inlineStr");
    EXPECT_EQ(valueOf(book, "SEX", 0), "Ж");
    EXPECT_EQ(valueOf(book, "WEIGHT", 0), "72.5");
    EXPECT_EQ(valueOf(book, "BIRTHDATE", 0), std::to_string(int(plat::encodeDate(1970, 5, 31))));
    EXPECT_EQ(book.numberFormat(cellOf(book, "BIRTHDATE", 0)), "dd\\.mm\\.yyyy");
    for (const char* figure : {"WEIGHT", "BIRTHDATE", "EnergPotrWorkDown", "CALORIES", "PROTEIN", "ETHANOL"})
        EXPECT_EQ(book.cell(cellOf(book, figure, 0)).type, "n") << figure;
    EXPECT_GT(std::stod(valueOf(book, "CALORIES", 0)), 0);

    // No name and no sex of the questionnaire before it.
    EXPECT_EQ(valueOf(book, "NUMBER", 1), "102");
    EXPECT_EQ(valueOf(book, "FIO", 1), "");
    EXPECT_EQ(valueOf(book, "SEX", 1), "");
    EXPECT_EQ(valueOf(book, "CALORIES", 1), "0"); // nothing eaten

    // What is known of the third stays; its figures are empty.
    EXPECT_EQ(valueOf(book, "N", 2), "3");
    EXPECT_EQ(valueOf(book, "NUMBER", 2), "103");
    EXPECT_EQ(valueOf(book, "FIO", 2), "Сидоров Петр Ильич");
    EXPECT_EQ(valueOf(book, "SEX", 2), "М");
    EXPECT_EQ(valueOf(book, "WEIGHT", 2), "90");
    for (const char* figure : {"EnergPotrWorkDown", "EnergPotrWeekendUp", "CALORIES", "PROTEIN", "ETHANOL"})
        EXPECT_EQ(book.cell(cellOf(book, figure, 2)).value, "") << figure;

    // One message, after the run, naming the third questionnaire.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const std::string text = boxes.boxes()[0].text;
    EXPECT_NE(text.find("Сидоров Петр Ильич"), std::string::npos) << text;
    EXPECT_NE(text.find("103"), std::string::npos) << text;
    EXPECT_EQ(text.find("Петрова"), std::string::npos) << text;
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_NE(text.find("проверьте порции"), std::string::npos) << text;
    EXPECT_EQ(text.find(".."), std::string::npos) << text;
}
