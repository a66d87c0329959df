#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "platform/core/Errors.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/MessageBox.h"

namespace {

class ErrorBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_title = plat::applicationTitle();
        plat::setApplicationTitle("Сонарис");
    }
    void TearDown() override { plat::setApplicationTitle(m_title); }
    std::string m_title;
};

TEST_F(ErrorBox, AnErrorLeavingADeliveryIsShownAndTheDeliveryCountsAsUnhandled)
{
    testsupport::ScriptedMessageBoxes boxes;
    const bool handled = plat::deliverShowingErrors([]() -> bool {
        throw plat::FileError("Unable to write to /tmp/x.ini");
    });
    EXPECT_FALSE(handled);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Unable to write to /tmp/x.ini");
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
    EXPECT_EQ(boxes.boxes()[0].flags, plat::MB_OK | plat::MB_ICONSTOP);
}

TEST_F(ErrorBox, ADeliveryWithoutErrorShowsNothingAndKeepsItsResult)
{
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(plat::deliverShowingErrors([] { return true; }));
    EXPECT_FALSE(plat::deliverShowingErrors([] { return false; }));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ErrorBox, AnErrorOutsideTheStandardFamilyIsShownToo)
{
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(plat::deliverShowingErrors([]() -> bool { throw 42; }));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_FALSE(boxes.boxes()[0].text.empty());
    EXPECT_EQ(boxes.boxes()[0].caption, "Сонарис");
}

} // namespace
