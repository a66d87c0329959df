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
    EXPECT_EQ(valueOf(book, "WEIGHT", 0), "70,5");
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
        long double value = 0;
        EXPECT_TRUE(plat::tryStrToFloat(valueOf(book, nutrient, 1), value)) << nutrient;
        EXPECT_GT(value, 0) << nutrient;
    }
    // The plug-in dropped its work tables when it was freed.
    EXPECT_FALSE(fs::exists(m_folder.file("chemrpt.dbf")));
    EXPECT_FALSE(plat::isLibraryLoaded(m_plugin));
    for (const auto& call : m_recorder->calls("SNBaseReport"))
        EXPECT_TRUE(call.operation == "create" || call.operation == "destroy") << call.str();
}
