// The picture viewer: scaling and placing on screens of several sizes,
// paging without wrap-around, closing, and the hint panel's loader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <map>
#include <ostream>

#include "Definitions.h"
#include "PictureUnit.h"

namespace {

// A base folder with an album of plain JPEG pictures of the given sizes.
class Album {
public:
    // A failure here is recorded with EXPECT and the constructor goes on; every picture in the map
    // is written as a JPEG of its own size.
    explicit Album(const std::map<int, QSize>& pictures)
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("Album");
        for (const auto& [number, size] : pictures)
            add(number, size);
    }
    void add(int number, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // The red channel depends on the number (11 gives 33, 12 gives 36), so pictures with
        // different numbers have different contents.
        image.fill(QColor(number * 3 % 255, 120, 40));
        // Saving to path(number) replaces any file already there, which lets a test turn a bad
        // file into a good one.
        ASSERT_TRUE(image.save(path(number), "JPEG"));
    }
    // Writes raw bytes under a picture's name, for example text that no image reader accepts.
    void write(int number, const QByteArray& bytes)
    {
        QFile f(path(number));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString path(int number) const { return m_dir.path() + QStringLiteral("/Album/p%1.jpg").arg(number); }
    // The trailing slash matters: the form appends "Album/p<n>.jpg" straight onto this folder, as
    // the PicturePath test shows.
    std::string folder() const { return m_dir.path().toStdString() + "/"; }

private:
    // QTemporaryDir removes the folder and the album when the Album goes out of scope.
    QTemporaryDir m_dir;
};

// Picture number lists handed to the form together with their counts, 1 and 3.
const int32_t kOnePicture[] = {5};
const int32_t kThreePictures[] = {11, 12, 13};

// Runs 'inspect' on the modal window once the event loop shows one; the
// window is closed afterwards if 'inspect' left it open.
void whenModal(std::function<void(QWidget*)> inspect, bool* seen)
{
    *seen = false;
    // A zero-delay timer fires only once an event loop runs, which is inside the modal window's
    // own loop, so it must be armed before the call that blocks.
    QTimer::singleShot(0, [inspect, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        // If nothing modal is open, seen stays false; the ShowPictures tests rely on this to show
        // that no viewer opened.
        if (!modal)
            return;
        *seen = true;
        // The QPointer becomes null if 'inspect' closed the window and it was deleted, so close()
        // is never called on a dead widget.
        QPointer<QWidget> guard(modal);
        inspect(modal);
        if (guard && guard->isVisible())
            guard->close();
    });
}

} // namespace

struct ScalingCase {
    QSize screen;
    QSize picture;
    QRect shown;          // left, top, width, height of Image1
    QPoint upDown;        // left, top of UpDown1
};

// gtest uses this PrintTo to name each parameter set in its output, for example "400x300 on
// 1024x768".
void PrintTo(const ScalingCase& c, std::ostream* os)
{
    *os << c.picture.width() << "x" << c.picture.height() << " on " << c.screen.width() << "x" << c.screen.height();
}

class PictureScaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(PictureScaling, PictureIsScaledByTheScreenWidthAndCentred)
{
    const ScalingCase c = GetParam();
    Album album({{5, c.picture}});
    // The screen size is passed in, so the form takes exactly that size whatever display the test
    // runs on.
    TPictureForm form(nullptr, album.folder(), 1, kOnePicture, c.screen);
    EXPECT_EQ(form.size(), c.screen);
    ASSERT_TRUE(form.LoadPicture());
    // For 400x300 on 1280x1024 the scale is 1.6: 640x480, placed at ((1280-640)/2, (1024-480)/2) =
    // (320, 272).
    EXPECT_EQ(form.Image1->geometry(), c.shown);
    // The paging control's place depends only on the screen: both 800x600 cases give (360, 550)
    // and every 1024x768 case gives (461, 704).
    EXPECT_EQ(form.UpDown1->pos(), c.upDown);
    ASSERT_FALSE(form.Image1->pixmap().isNull());
    // The pixmap keeps the file's size, so the scaling comes from the label's geometry, not from a
    // resized pixmap.
    EXPECT_EQ(form.Image1->pixmap().size(), c.picture);   // the label stretches the whole picture
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PictureScaling,
    ::testing::Values(
        // 1.28 held as a float is slightly below 1.28: 400 x 1.27999997 truncates to 511.
        ScalingCase{{1024, 768}, {400, 300}, {256, 192, 511, 383}, {461, 704}},
        ScalingCase{{1280, 1024}, {400, 300}, {320, 272, 640, 480}, {576, 939}},
        // On an 800-pixel-wide screen a picture keeps its own size.
        ScalingCase{{800, 600}, {400, 300}, {200, 150, 400, 300}, {360, 550}},
        ScalingCase{{800, 600}, {600, 450}, {100, 75, 600, 450}, {360, 550}},
        // Odd differences: the halves are truncated (511 / 2 = 255, 383 / 2 = 191).
        ScalingCase{{1024, 768}, {401, 301}, {255, 191, 513, 385}, {461, 704}}));

TEST(PictureForm, ScaleIsThe32BitProductOfTheScreenWidth)
{
    const int32_t list[] = {1};
    TPictureForm at1024(nullptr, "/", 1, list, {1024, 768});
    // 1024 gives 1.28f and 800 gives exactly 1.0f, so only screens wider than 800 pixels change a
    // picture's size.
    EXPECT_EQ(at1024.Scale(), 1.28f);
    // The float nearest 1.28 lies just below it, which is why 400 x 1.28 shows as 511 pixels and
    // not 512.
    EXPECT_LT(static_cast<double>(at1024.Scale()), 1.28);
    TPictureForm at800(nullptr, "/", 1, list, {800, 600});
    EXPECT_EQ(at800.Scale(), 1.0f);
}

TEST(PictureForm, PagingControlIsHiddenForOnePictureAndBoundedByTheCount)
{
    TPictureForm one(nullptr, "/", 1, kOnePicture, {1024, 768});
    EXPECT_TRUE(one.UpDown1->isHidden());

    TPictureForm three(nullptr, "/", 3, kThreePictures, {1024, 768});
    EXPECT_FALSE(three.UpDown1->isHidden());
    // Positions count from 1 to the number of pictures, while the picture lists are indexed from
    // 0.
    EXPECT_EQ(three.UpDown1->Min(), 1);
    EXPECT_EQ(three.UpDown1->Max(), 3);
    EXPECT_EQ(three.UpDown1->Position(), 1);
    EXPECT_EQ(three.CurrentPicture(), 1);
}

TEST(PictureForm, PagesForwardAndStopsAtTheLastPictureWithoutWrapping)
{
    // Pictures of different sizes tell on screen which one is shown.
    Album album({{11, {400, 300}}, {12, {200, 100}}, {13, {300, 200}}});
    // At 800 pixels the scale is 1, so Image1's size equals the shown picture's own size and tells
    // which picture is on screen.
    TPictureForm form(nullptr, album.folder(), 3, kThreePictures, {800, 600});
    ASSERT_TRUE(form.LoadPicture());
    const struct {
        QToolButton* button;
        int current;
        QSize shown;
    } steps[] = {
        {form.UpDown1->NextButton, 2, {200, 100}},
        {form.UpDown1->NextButton, 3, {300, 200}},
        {form.UpDown1->NextButton, 3, {300, 200}},   // stops at 3
        {form.UpDown1->PrevButton, 2, {200, 100}},
        {form.UpDown1->PrevButton, 1, {400, 300}},
        {form.UpDown1->PrevButton, 1, {400, 300}},   // and at 1
    };
    // Clicking Next at picture 3 or Prev at picture 1 leaves the position where it is: there is no
    // wrap-around.
    for (const auto& s : steps) {
        s.button->click();
        EXPECT_EQ(form.CurrentPicture(), s.current);
        EXPECT_EQ(form.Image1->size(), s.shown);
    }
}

TEST(PictureForm, APictureThatFailsWhilePagingLeavesThePreviousOneOnScreen)
{
    Album album({{11, {400, 300}}, {13, {300, 200}}});
    album.write(12, "not a picture");
    TPictureForm form(nullptr, album.folder(), 3, kThreePictures, {800, 600});
    ASSERT_TRUE(form.LoadPicture());
    // The cache key identifies the pixmap, so an unchanged key after paging means Image1 was not
    // given a new picture.
    const qint64 first = form.Image1->pixmap().cacheKey();

    form.UpDown1->NextButton->click();
    // The position moves on to 2 even though picture 12 cannot be read; only the picture on screen
    // stays at 11.
    EXPECT_EQ(form.CurrentPicture(), 2);
    EXPECT_EQ(form.Image1->size(), QSize(400, 300));
    EXPECT_EQ(form.Image1->pixmap().cacheKey(), first);

    // A failed picture does not stop paging: the next click loads picture 13 normally.
    form.UpDown1->NextButton->click();
    EXPECT_EQ(form.CurrentPicture(), 3);
    EXPECT_EQ(form.Image1->size(), QSize(300, 200));
}

TEST(PictureForm, LoadingFailsForAMissingFileAndForAFileThatIsNotAJpeg)
{
    Album album({});
    TPictureForm form(nullptr, album.folder(), 1, kOnePicture, {800, 600});
    EXPECT_FALSE(form.LoadPicture());   // no file

    // A PNG picture under a .jpg name is not a JPEG picture.
    QImage png(40, 30, QImage::Format_RGB32);
    png.fill(Qt::red);
    // The file has a .jpg name but PNG content, so the test shows the check goes by content and
    // not by the name.
    ASSERT_TRUE(png.save(album.path(5), "PNG"));
    EXPECT_FALSE(form.LoadPicture());
    // On failure Image1 is left without a pixmap.
    EXPECT_TRUE(form.Image1->pixmap().isNull());

    // Overwriting the same path with a real JPEG makes the same form load successfully.
    album.add(5, {40, 30});
    EXPECT_TRUE(form.LoadPicture());
}

TEST(PictureForm, PicturePathIsTheAlbumFileOfTheCurrentNumber)
{
    TPictureForm form(nullptr, "/opt/velmar/", 3, kThreePictures, {800, 600});
    // The path is built from the base folder and the first number, 11, without any file existing.
    EXPECT_EQ(form.PicturePath(), "/opt/velmar/Album/p11.jpg");
}

TEST(PictureForm, LoadingIntoAGivenImageLeavesTheViewerAlone)
{
    Album album({{5, {120, 90}}});
    // A 1024-pixel screen is used so that scaling would move Image1 if this load touched it; the
    // geometry check shows it does not.
    TPictureForm form(nullptr, album.folder(), 1, kOnePicture, {1024, 768});
    const QRect before = form.Image1->geometry();
    QLabel hint;
    ASSERT_TRUE(form.LoadPicture(&hint));
    EXPECT_EQ(hint.pixmap().size(), QSize(120, 90));   // unscaled: the panel fits it itself
    EXPECT_TRUE(form.Image1->pixmap().isNull());
    EXPECT_EQ(form.Image1->geometry(), before);
}

TEST(PictureForm, ClosesOnAClickOnThePictureOrTheBackgroundAndOnATypedKey)
{
    Album album({{5, {400, 300}}});
    const std::function<void(TPictureForm&)> closers[] = {
        [](TPictureForm& f) { QTest::mouseClick(f.Image1, Qt::LeftButton); },
        [](TPictureForm& f) { QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(5, 5)); },
        [](TPictureForm& f) { QTest::keyClick(&f, Qt::Key_A); },
        [](TPictureForm& f) { QTest::keyClick(&f, Qt::Key_Return); },
        [](TPictureForm& f) { QTest::keyClick(&f, Qt::Key_Space); },
    };
    for (const auto& close : closers) {
        // Each closer gets a fresh form, since a closed form is hidden and its result is already
        // set.
        TPictureForm form(nullptr, album.folder(), 1, kOnePicture, {800, 600});
        ASSERT_TRUE(form.LoadPicture());
        form.show();
        ASSERT_TRUE(form.isVisible());
        close(form);
        EXPECT_FALSE(form.isVisible());
        // Every closing path, a click or a typed key, ends the dialog with Rejected.
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
}

TEST(PictureForm, KeysWithoutACharacterAndPagingDoNotClose)
{
    Album album({{11, {400, 300}}, {12, {200, 100}}, {13, {300, 200}}});
    TPictureForm form(nullptr, album.folder(), 3, kThreePictures, {800, 600});
    ASSERT_TRUE(form.LoadPicture());
    form.show();
    QTest::keyClick(&form, Qt::Key_Shift);
    QTest::keyClick(&form, Qt::Key_Right);
    EXPECT_TRUE(form.isVisible());
    // Paging with the mouse reaches the form's window but must not close it; it still advances to
    // picture 2.
    QTest::mouseClick(form.UpDown1->NextButton, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CurrentPicture(), 2);
}

TEST(ShowPictures, ShowsTheFirstPictureOfTheFoodModallyUntilClosed)
{
    const std::string stage = qEnvironmentVariable("SONARIS_STAGE").toStdString() + "/";
    bool seen = false;
    int count = 0, current = 0;
    bool picture = false;
    // The timer is armed before ShowPictures, which blocks until the viewer is closed; the values
    // are copied out while it is still open, then Escape closes it.
    whenModal([&](QWidget* modal) {
        auto* viewer = qobject_cast<TPictureForm*>(modal);
        ASSERT_NE(viewer, nullptr);
        count = viewer->PictureCount();
        current = viewer->CurrentPicture();
        picture = !viewer->Image1->pixmap().isNull();
        QTest::keyClick(viewer, Qt::Key_Escape);
    }, &seen);
    TPictureForm::ShowPictures(nullptr, stage, 9);   // macaroni: pictures 12 to 15
    EXPECT_TRUE(seen);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(current, 1);
    EXPECT_TRUE(picture);
    // After ShowPictures returns, no modal window is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ShowPictures, OpensNothingForAFoodWithoutPicturesOrWhenTheFirstPictureIsMissing)
{
    const std::string stage = qEnvironmentVariable("SONARIS_STAGE").toStdString() + "/";
    Album empty({});
    const struct {
        std::string folder;
        int food;
    } cases[] = {
        {stage, 7},            // bread with bran: no pictures
        {stage, 72},
        {empty.folder(), 8},   // black bread, but no album here
    };
    for (const auto& c : cases) {
        // seen starts true so that the reset inside whenModal is what makes it false.
        bool seen = true;
        whenModal([](QWidget*) {}, &seen);
        TPictureForm::ShowPictures(nullptr, c.folder, c.food);
        // When no viewer opened, the armed timer has not fired yet; running events here fires it
        // now, so it cannot fire inside the next case.
        QApplication::processEvents();
        EXPECT_FALSE(seen) << c.food;
    }
}

TEST(LoadHintPicture, LoadsTheFoodsFirstPictureIntoTheHintImage)
{
    const std::string stage = qEnvironmentVariable("SONARIS_STAGE").toStdString() + "/";
    // Foods 16 and 17 share picture 46.
    QLabel fresh, sour;
    ASSERT_TRUE(TPictureForm::LoadHintPicture(nullptr, stage, 16, &fresh));
    ASSERT_TRUE(TPictureForm::LoadHintPicture(nullptr, stage, 17, &sour));
    // Two foods with a shared picture give the same image, and that image equals the staged file
    // decoded directly.
    EXPECT_EQ(fresh.pixmap().toImage(), sour.pixmap().toImage());
    EXPECT_EQ(fresh.pixmap().toImage(), QImage(QString::fromStdString(stage) + "Album/p46.jpg", "JPEG"));

    QLabel none;
    // Food 7 has no pictures, so the call fails and leaves the label without a pixmap.
    EXPECT_FALSE(TPictureForm::LoadHintPicture(nullptr, stage, 7, &none));
    EXPECT_TRUE(none.pixmap().isNull());
}
