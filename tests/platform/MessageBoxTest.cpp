/*
 * Checks the message-box seam: with a ScriptedMessageBoxes object in place, plat::messageBox
 * returns the queued answers in order and then the answer given to its constructor, and records
 * each box's text, caption and flags. showMessage is checked to use the title set by
 * setApplicationTitle and plain MB_OK flags.
 */
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "platform/ui/MessageBox.h"

TEST(MessageBoxSeam, ScriptedAnswersAreReturnedInOrderAndRecorded)
{
    testsupport::ScriptedMessageBoxes boxes(plat::IDOK);
    boxes.answer(plat::IDNO);
    boxes.answer(plat::IDCANCEL);
    EXPECT_EQ(plat::messageBox(nullptr, "Сохранить?", "Сонарис", plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION), plat::IDNO);
    EXPECT_EQ(plat::messageBox(nullptr, "второй", "Сонарис", plat::MB_YESNOCANCEL), plat::IDCANCEL);
    EXPECT_EQ(plat::messageBox(nullptr, "третий", "Сонарис", plat::MB_OK), plat::IDOK);
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "Сохранить?");
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
}

TEST(MessageBoxSeam, ShowMessageUsesTheApplicationTitle)
{
    testsupport::ScriptedMessageBoxes boxes;
    plat::setApplicationTitle("Сонарис");
    plat::showMessage("SelectAnketyInfo - ошибка");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK);
}
