#pragma once
// The picture viewer: shows the portion pictures of one food full screen,
// one at a time, with a small control to page through them; a click or a
// typed key closes it. The same form, never shown, is the loader that puts
// a food's first picture into the hint panel of the food-frequency page.
//
// A picture is the JPEG file <base folder>Album/p<number>.jpg. On the
// screen it is scaled by screen width x 0.00125 (held as a 32-bit float),
// so a picture drawn for an 800-pixel-wide screen keeps its proportion of
// the screen everywhere.
#include <cstdint>
#include <string>

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

class QLabel;
class QToolButton;

// A horizontal up-down control: two arrow buttons that step a position
// between a minimum and a maximum without wrapping around; clicked() is
// sent after every press of either arrow, once the position has moved.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return m_nMin; }
    int Max() const { return m_nMax; }
    int Position() const { return m_nPosition; }
    void setMin(int value);
    void setMax(int value);
    void setPosition(int value);

    QToolButton* PrevButton;   // left arrow: one step down
    QToolButton* NextButton;   // right arrow: one step up

signals:
    void clicked();

private:
    void step(int delta);
    int m_nMin = 1;
    int m_nMax = 1;
    int m_nPosition = 1;
};

class TPictureForm : public QDialog {
    Q_OBJECT
public:
    // owner: the main window; appFolder: its base folder with the trailing
    // "/" (the album hangs off it); pictureNumbers: the food's list from the
    // vocabulary (not owned), pictureCount entries long. The screen size is
    // the primary screen's.
    TPictureForm(QWidget* owner, const std::string& appFolder, int pictureCount, const int32_t* pictureNumbers);
    // The same on a screen of the given size.
    TPictureForm(QWidget* owner, const std::string& appFolder, int pictureCount, const int32_t* pictureNumbers,
                 QSize screen);

    // Loads the current picture. With an image, fills that image; without,
    // lays the picture out in Image1, scaled and centred on the screen.
    // False when the file cannot be opened or is not a JPEG picture; the
    // image then keeps what it showed.
    bool LoadPicture(QLabel* image = nullptr);

    // ---- Components ----
    QLabel* Image1;     // stretches its picture to its own size
    TUpDown* UpDown1;   // pages through the food's pictures

    // ---- Handlers ----
    void Image1Click();            // a click on the picture or the background: close
    void FormKeyPress(QChar key);  // a key typed into the form: close
    void UpDown1Click();           // paging

    // ---- State, for the callers ----
    int PictureCount() const { return m_nPictureCount; }
    int CurrentPicture() const { return m_nCurrentPicture; }
    float Scale() const { return m_fScale; }
    QSize ScreenSize() const { return QSize(m_nScreenWidth, m_nScreenHeight); }
    // File of the current picture.
    std::string PicturePath() const;

    // Opens the viewer for a food (1..72) owned by the main window, whose
    // base folder is appFolder: nothing for a food without pictures, and
    // nothing when its first picture does not load; otherwise the viewer
    // shows modally until it is closed.
    static void ShowPictures(QWidget* owner, const std::string& appFolder, int food);
    // The hint panel's loader: the first picture of a food (1..72) into
    // image; false for a food without pictures or a picture that does not
    // load.
    static bool LoadHintPicture(QWidget* owner, const std::string& appFolder, int food, QLabel* image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_nPictureCount;
    int m_nCurrentPicture = 1;
    QPixmap m_Picture;     // the displayed copy
    QImage m_Jpeg;         // the file last loaded
    int m_nScreenWidth;
    int m_nScreenHeight;
    float m_fScale;        // screen width x 0.00125
    const int32_t* m_pPictureNumbers;
    std::string m_strAppFolder;
};
