/*
 * Builds and runs a food-questionnaire page. A grid lists the foods of one group at a time, tabs
 * switch the group, radio buttons choose how often a food is eaten, and an edit laid over the grid
 * takes the portion. The position is held in three fields that move together: m_nGroup (1-based),
 * m_nRow (grid row, 1 = first food) and m_nFood, the 1-based food number, which AnswerOf turns
 * into answer index m_nFood - 1. Every move goes through SelectGroup or SelectRow, which refuse it
 * while the current food has a frequency other than 0 but no portion. Leaving the edit stores the
 * typed portion and emits AnketyModified; the hint panel shows the food's picture or its weight
 * hint.
 */
#include "FoodPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <limits>

#include "Definitions.h"
#include "DrawGrid.h"
#include "ISNAnkety.h"
#include "Snapplication.h"
#include "TabControl.h"
#include "platform/ui/MessageBox.h"

namespace {

// Family of every font built here for the grid, its header and the portion edit; the frequency
// group uses Arial instead.
const char* const GridFont = "Times New Roman";
// Titles of grid columns 0 to 3; column 4 is the hidden selection column and gets no title
// (DrawGrid1DrawCell returns for it).
const char* const HeaderTitles[4] = {"№", "Название продукта", "Порция", "Частота"};

// Colours as the system writes them, blue-green-red: 0xBBGGRR.
QColor SystemColor(unsigned bgr)
{
    // The low byte is red and the high byte blue: 0xFFAAAA gives red 0xAA, green 0xAA, blue 0xFF.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Background of the food rows other than the current one; the current row uses CurrentRowColor,
// and its portion cell is framed in PortionFrameColor.
const unsigned CellColor = 0xEEEEEE;
const unsigned CurrentRowColor = 0xFFFFFF;
const unsigned PortionFrameColor = 0xFFAAAA;

// Food numbers run from 1 to g_ProductCount; the Prev and Next buttons are disabled at these two
// ends.
constexpr int FirstFood = 1;
constexpr int LastFood = g_ProductCount;

// Writes a text with the top of its line at (x, y), as the canvas of the
// class library does.
void TextOut(QPainter* canvas, int x, int y, const QString& text)
{
    // drawText places the baseline at the given point, so adding the font's ascent puts the top of
    // the text at y.
    canvas->drawText(QPoint(x, y + canvas->fontMetrics().ascent()), text);
}

QFont CellFont(int pointSize, bool bold = false, bool italic = false)
{
    QFont font(QString::fromLatin1(GridFont));
    font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// focusOutEvent uses this so that Exit, and with it the storing of the portion, happens only when
// the focus really moves to another control.
bool LeavesWithoutEvents(Qt::FocusReason reason)
{
    // Another window taking the focus (a message box, another program) is
    // not leaving the control.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

// ---- Portion edit ----

TPortionEdit::TPortionEdit(QWidget* parent) : QLineEdit(parent)
{
    // Up to ten optional digits, a blank as the placeholder.
    setInputMask(QStringLiteral("0000000000; "));
    // The edit is drawn inside a grid cell, so it has no frame of its own.
    setFrame(false);
    // Starts empty with the cursor at position 0.
    SetText(QString());
}

bool TPortionEdit::isTextEmpty() const
{
    // An edit the operator has typed in counts as filled even when emptied again, so StorePortion
    // writes 0 for it; untouched empty text writes nothing.
    return text().isEmpty() && !isModified();
}

void TPortionEdit::SetText(const QString& text)
{
    // Empty text puts the cursor at the first mask position; with the focus, text is selected so
    // that typing replaces it.
    setText(text);
    if (text.isEmpty())
        setCursorPosition(0);
    else if (hasFocus())
        selectAll();
}

int32_t TPortionEdit::digitsValue() const
{
    // Reads the display text, where unfilled mask positions are blanks: leading blanks are skipped
    // and digits are read up to the first non-digit. "42" followed by blanks gives 42, "4 2" gives
    // 4, and all blanks gives 0.
    const QString shown = displayText();
    int i = 0;
    while (i < shown.size() && shown.at(i) == QLatin1Char(' '))
        ++i;
    long long value = 0;
    for (; i < shown.size() && shown.at(i).isDigit(); ++i) {
        value = value * 10 + shown.at(i).digitValue();
        // Ten digits can exceed int32: 9999999999 is held at 2147483647.
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return int32_t(value);
}

void TPortionEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter and Return are reported as key 13 and do not reach QLineEdit; other keys are processed
    // first and then reported by their first character.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit KeyPress(13);
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (!event->text().isEmpty())
        emit KeyPress(event->text().at(0).unicode());
}

void TPortionEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A focus change caused by window activation or a popup raises no Exit.
    if (!LeavesWithoutEvents(event->reason()))
        emit Exit();
}

// ---- Hint picture ----

TFoodImage::TFoodImage(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Lets the layout make the label smaller than its picture; paintEvent scales the picture to
    // the label.
    setMinimumSize(1, 1);
}

void TFoodImage::paintEvent(QPaintEvent*)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales the picture to fit while keeping its proportions and centres it: a 400 x 300 picture
    // in a 200 x 170 label is drawn at 200 x 150 at (0, 10).
    const QSize size = picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawPixmap(target, picture);
}

void TFoodImage::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void TFoodImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press on the label and a left release inside it; moving off before
    // releasing cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit Click();
}

// ---- The page ----

// The application's focus signal outlives the page: a focus change while
// the base widget hides the page on destruction must not reach it.
TFoodPage::~TFoodPage()
{
    disconnect(qApp, nullptr, this, nullptr);
}

TFoodPage::TFoodPage(ISNAnkety& ankety, QWidget* parent) : QFrame(parent), m_Ankety(ankety)
{
    setObjectName(QStringLiteral("FoodPage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // Left panel: the group's name, the grid, the group tabs.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1, 1);
    auto* left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);

    TableHeader = new QLabel(Panel1);
    TableHeader->setObjectName(QStringLiteral("TableHeader"));
    // The header keeps 31 px; its point size is set per group in SelectGroup.
    TableHeader->setFixedHeight(31);
    TableHeader->setAlignment(Qt::AlignCenter);
    TableHeader->setWordWrap(true);
    QFont headerFont(QString::fromLatin1(GridFont));
    headerFont.setPixelSize(24);
    TableHeader->setFont(headerFont);
    left->addWidget(TableHeader);

    DrawGrid1 = new TDrawGrid(Panel1);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    DrawGrid1->setColCount(5);
    // Number, name, portion and frequency columns, then column 4. Column 4 is set to width 0 below
    // and holds the grid's selection (see DrawGrid1SelectCell). The name width is recomputed in
    // LayoutGrid.
    const int widths[5] = {32, 305, 73, 119, 2};
    for (int c = 0; c < 5; ++c)
        DrawGrid1->setColWidth(c, widths[c]);
    DrawGrid1->setFixedRows(1);
    DrawGrid1->setDefaultRowHeight(25);
    // One header row plus the foods of the first group; SelectGroup resets this for each group.
    DrawGrid1->setRowCount(g_GroupSizes[0] + 1);
    DrawGrid1->setFixedColor(palette().color(QPalette::Button));
    DrawGrid1->setColor(SystemColor(CellColor));
    DrawGrid1->setColWidth(4, 0);
    left->addWidget(DrawGrid1, 1);

    // Clicking a tab takes the focus, so a portion being typed is stored
    // before the group changes.
    TabControl1 = new TTabControl(Panel1);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    for (const std::string& name : g_GroupNames)
        TabControl1->addTab(QString::fromStdString(name));
    left->addWidget(TabControl1);

    // The edit belongs to Panel1, not to the grid, and is in no layout: PlacePortionEdit puts it
    // over the current portion cell, and it stays hidden until ShowPortionEdit.
    MyEdit = new TPortionEdit(Panel1);
    MyEdit->setObjectName(QStringLiteral("MyEdit"));
    QFont editFont(QString::fromLatin1(GridFont));
    editFont.setPixelSize(19);
    MyEdit->setFont(editFont);
    MyEdit->hide();

    // Right panel: frequency, question buttons, hint.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(216);
    layout->addWidget(Panel3);
    auto* right = new QVBoxLayout(Panel3);
    right->setContentsMargins(4, 0, 4, 4);

    FreqRadioGroup = new QGroupBox(QStringLiteral("Частота"), Panel3);
    FreqRadioGroup->setObjectName(QStringLiteral("FreqRadioGroup"));
    QFont groupFont(QStringLiteral("Arial"));
    groupFont.setBold(true);
    FreqRadioGroup->setFont(groupFont);
    auto* freqLayout = new QVBoxLayout(FreqRadioGroup);
    FreqButtons = new QButtonGroup(FreqRadioGroup);
    FreqButtons->setExclusive(true);
    // Button ids equal frequency classes, so checkedId() is the class stored in the answer. The
    // filter on each button lets eventFilter turn arrow keys into choices.
    for (int cls = 0; cls < g_FreqCount; ++cls) {
        auto* button = new QRadioButton(QString::fromStdString(g_FreqNames[cls]), FreqRadioGroup);
        button->setObjectName(QStringLiteral("FreqRadioGroupItem%1").arg(cls));
        FreqButtons->addButton(button, cls);
        freqLayout->addWidget(button);
        button->installEventFilter(this);
    }
    // Class 0 starts checked; SelectRow then checks the class of the current answer.
    FreqButtons->button(0)->setChecked(true);
    right->addWidget(FreqRadioGroup);

    NextButton = new QPushButton(QStringLiteral("Следующий вопрос"), Panel3);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    right->addWidget(NextButton);
    PrevButton = new QPushButton(QStringLiteral("Предыдущий вопрос"), Panel3);
    PrevButton->setObjectName(QStringLiteral("PrevButton"));
    // The page starts on the first food, where there is no previous question.
    PrevButton->setEnabled(false);
    right->addWidget(PrevButton);

    // The hint panel takes the rest of the right panel's height.
    Panel10 = new QFrame(Panel3);
    Panel10->setObjectName(QStringLiteral("Panel10"));
    Panel10->setMinimumSize(200, 170);
    auto* hint = new QVBoxLayout(Panel10);
    hint->setContentsMargins(0, 0, 0, 0);
    FoodImage = new TFoodImage(Panel10);
    FoodImage->setObjectName(QStringLiteral("FoodImage"));
    FoodImage->hide();
    hint->addWidget(FoodImage);
    Memo1 = new QPlainTextEdit(Panel10);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hint->addWidget(Memo1);
    right->addWidget(Panel10, 1);

    // Events.
    connect(DrawGrid1, &TDrawGrid::DrawCell, this,
            [this](QPainter* canvas, int col, int row, const QRect& rect) { DrawGrid1DrawCell(canvas, col, row, rect); });
    connect(DrawGrid1, &TDrawGrid::SelectCell, this,
            [this](int col, int row, bool* canSelect) { DrawGrid1SelectCell(col, row, canSelect); });
    connect(DrawGrid1, &TDrawGrid::MouseDown, this,
            [this](Qt::MouseButton button, const QPoint& pos) { DrawGrid1MouseDown(button, pos); });
    connect(DrawGrid1, &TDrawGrid::MouseMove, this, [this](const QPoint& pos) { DrawGrid1MouseMove(pos); });
    connect(DrawGrid1, &TDrawGrid::Click, this, [this] { DrawGrid1Click(); });
    connect(DrawGrid1, &TDrawGrid::TopLeftChanged, this, [this] { DrawGrid1TopLeftChanged(); });
    connect(MyEdit, &TPortionEdit::Exit, this, [this] { MyEditExit(); });
    connect(MyEdit, &TPortionEdit::KeyPress, this, [this](int key) { MyEditKeyPress(key); });
    connect(TabControl1, &TTabControl::currentChanged, this, [this] { TabControl1Change(); });
    connect(FreqButtons, &QButtonGroup::idClicked, this, [this] { FreqRadioGroupClick(); });
    // Keeps the single Tab stop of the group on whichever item becomes checked, including checks
    // made by the program.
    connect(FreqButtons, &QButtonGroup::buttonToggled, this, [this] { KeepTabStopOnCheckedItem(); });
    KeepTabStopOnCheckedItem();
    // Tracks whether the focus is inside the frequency group; m_bFreqFocused decides whether a
    // click on an item counts as the operator's choice.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inGroup = now && FreqRadioGroup->isAncestorOf(now);
        if (inGroup && !m_bFreqFocused)
            FreqRadioGroupEnter();
        else if (!inGroup && m_bFreqFocused)
            FreqRadioGroupExit();
    });
    connect(NextButton, &QPushButton::clicked, this, [this] { NextButtonClick(); });
    connect(PrevButton, &QPushButton::clicked, this, [this] { PrevButtonClick(); });
    connect(FoodImage, &TFoodImage::Click, this, [this] { FoodImageClick(); });
    // Resizing the panel, or moving or resizing the grid, recomputes the name column and the
    // edit's place (see eventFilter).
    Panel1->installEventFilter(this);
    DrawGrid1->installEventFilter(this);

    // Puts the grid's selection on the hidden column so that it never shows on a visible cell.
    DrawGrid1->setSelection(4, 1);
    SelectGroup(1);
    SelectRow(1);
}

ISNAnswer* TFoodPage::AnswerOf(int food) const
{
    // Answers are 0-based while food numbers start at 1.
    return m_Ankety.getAnswer(food - 1);
}

ISNAnswer* TFoodPage::CurrentAnswer() const
{
    return AnswerOf(m_nFood);
}

int TFoodPage::GroupSize() const
{
    // The number of foods in the current group, which is also the last food row of the grid.
    return g_GroupSizes[m_nGroup - 1];
}

int TFoodPage::FreqItemIndex() const
{
    return FreqButtons->checkedId();
}

void TFoodPage::SetFreqItemIndex(int index)
{
    // setChecked raises buttonToggled but not idClicked, so a program-made choice does not run
    // FreqRadioGroupClick.
    if (QAbstractButton* button = FreqButtons->button(index)) {
        button->setChecked(true);
        return;
    }
    // A class outside the list: no item selected.
    FreqButtons->setExclusive(false);
    if (QAbstractButton* checked = FreqButtons->checkedButton())
        checked->setChecked(false);
    FreqButtons->setExclusive(true);
}

// ---- Moving between questions ----

bool TFoodPage::PortionRuleAllowsMove()
{
    ISNAnswer* answer = CurrentAnswer();
    // A food with frequency 0, or with a portion, may be left. Any other food keeps the page where
    // it is: the operator is warned and the portion edit is opened again.
    if (answer->getFrequency() == 0 || answer->getPortion() != 0)
        return true;
    plat::messageBox(window(), g_MsgNoPortion, g_AppTitle, plat::MB_OK | plat::MB_ICONWARNING);
    ShowPortionEdit();
    return false;
}

void TFoodPage::UpdateQuestionButtons()
{
    PrevButton->setEnabled(m_nFood > FirstFood);
    NextButton->setEnabled(m_nFood < LastFood);
}

bool TFoodPage::SelectRow(int row)
{
    if (!PortionRuleAllowsMove())
        return false;
    HidePortionEdit();
    FreqRadioGroup->setEnabled(true);
    // The row being left shrinks back to 24 px, except while the last food is current. The new row
    // grows to 30 px; row 0 is the header and keeps its height.
    if (m_nFood != LastFood)
        DrawGrid1->setRowHeight(m_nRow, 24);
    if (row != 0)
        DrawGrid1->setRowHeight(row, 30);
    // m_nRow is set before PlacePortionEdit, which places the edit on this row.
    m_nRow = row;
    // The current question is always on screen.
    DrawGrid1->MakeRowVisible(row);
    PlacePortionEdit(true);
    // Food number from the row: if a group's first food is 15, row 3 is food 17. Everything after
    // this line reads the new food.
    m_nFood = g_GroupFirst[m_nGroup - 1] + row - 1;
    UpdateQuestionButtons();
    RepaintGrid();
    // Checks the stored class of the new food without raising a choice.
    SetFreqItemIndex(CurrentAnswer()->getFrequency());
    UpdateHint();
    return true;
}

bool TFoodPage::SelectGroup(int group)
{
    if (!PortionRuleAllowsMove())
        return false;
    TableHeader->setText(QString::fromStdString(g_GroupNames[group - 1]));
    m_nGroup = group;
    // Selects row 1 of the new group, which sets m_nRow and m_nFood for it.
    SelectRow(1);
    {
        // The blocker keeps this program-made tab change from running TabControl1Change again.
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(group - 1);
    }
    m_nFood = g_GroupFirst[group - 1];
    DrawGrid1->setRowCount(g_GroupSizes[group - 1] + 1);
    QFont font = TableHeader->font();
    // The header of group 6 is written at 14 points, the others at 18.
    font.setPointSize(group == 6 ? 14 : 18);
    TableHeader->setFont(font);
    return true;
}

void TFoodPage::NextQuestion()
{
    if (m_nFood >= LastFood)
        return;
    // Steps to the next row, or past the last row of a group to row 1 of the next group.
    if (m_nRow < GroupSize())
        SelectRow(m_nRow + 1);
    else
        SelectGroup(m_nGroup + 1);
}

void TFoodPage::PrevQuestion()
{
    if (m_nFood <= FirstFood)
        return;
    if (m_nRow > 1)
        SelectRow(m_nRow - 1);
    else if (SelectGroup(m_nGroup - 1))
        SelectRow(GroupSize());
}

void TFoodPage::TabControl1Change()
{
    // A refused move puts the tab back on the current group, with signals blocked so that this
    // handler does not run again.
    if (!SelectGroup(TabControl1->currentIndex() + 1)) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(m_nGroup - 1);
        return;
    }
    UpdateQuestionButtons();
    RepaintGrid();
}

void TFoodPage::NextButtonClick()
{
    NextQuestion();
    // Runs even when the move was refused, so the buttons always match m_nFood.
    UpdateQuestionButtons();
}

void TFoodPage::PrevButtonClick()
{
    PrevQuestion();
    UpdateQuestionButtons();
}

// ---- Frequency ----

void TFoodPage::FreqRadioGroupEnter()
{
    m_bFreqFocused = true;
}

void TFoodPage::FreqRadioGroupExit()
{
    m_bFreqFocused = false;
}

void TFoodPage::FreqRadioGroupClick()
{
    // Selections the program makes while the group does not have the
    // focus are not the operator's choice.
    if (m_bFreqFocused)
        SelectButtonClick();
}

void TFoodPage::SelectButtonClick()
{
    const int cls = FreqItemIndex();
    // The class is stored before StorePortion, so that class 0 clears the portion there.
    CurrentAnswer()->setFrequency(cls);
    RepaintGrid();
    if (cls != 0) {
        // With GoToBigPicture set in the application, a non-zero class also asks the host to show
        // the pictures.
        if (SNApplication().GoToBigPicture)
            emit ShowPictures();
        // A non-zero class opens the edit with the stored portion.
        ShowPortion();
        ShowPortionEdit();
    } else {
        // Class 0 needs no portion: any typed portion is dropped and the page moves on. The
        // portion rule lets it go, since the frequency is now 0.
        StorePortion();
        NextQuestion();
    }
    emit AnketyModified();
}

void TFoodPage::FocusFreqGroup()
{
    QAbstractButton* button = FreqButtons->checkedButton();
    // With no item checked, the focus goes to class 0.
    if (!button)
        button = FreqButtons->button(0);
    button->setFocus(Qt::OtherFocusReason);
}

void TFoodPage::KeepTabStopOnCheckedItem()
{
    const QAbstractButton* stop = FreqButtons->checkedButton();
    if (!stop)
        stop = FreqButtons->button(0);
    // The other items still take the focus from a click or an arrow key.
    for (QAbstractButton* button : FreqButtons->buttons())
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- Portion ----

void TFoodPage::StorePortion()
{
    ISNAnswer* answer = CurrentAnswer();
    // The typed value is written only when the operator typed something. The edit is then emptied,
    // and frequency 0 always forces portion 0: 150 typed for a food of class 0 is stored as 150
    // and then reset to 0.
    if (!MyEdit->isTextEmpty())
        answer->setPortion(MyEdit->digitsValue());
    MyEdit->SetText(QString());
    if (answer->getFrequency() == 0)
        answer->setPortion(0);
}

void TFoodPage::ShowPortion()
{
    ISNAnswer* answer = CurrentAnswer();
    // Unanswered foods, and foods of class 0, show an empty edit.
    if (answer->isAnswered() && answer->getFrequency() != 0)
        MyEdit->SetText(QString::number(answer->getPortion()));
    else
        MyEdit->SetText(QString());
}

void TFoodPage::ClearPortion()
{
    MyEdit->SetText(QString());
}

void TFoodPage::PlacePortionEdit(bool resize)
{
    // The current row's portion cell in viewport coordinates; a null rectangle leaves the edit
    // where it is.
    const QRect cell = DrawGrid1->CellRect(2, m_nRow);
    if (cell.isNull())
        return;
    // Converts to Panel1 coordinates and insets the edit by 6 px. A cell at (32, 50), 73 x 30, in
    // a grid at (0, 31) with the viewport at (0, 0) gives the edit at (38, 87), 68 x 25.
    const QPoint origin = DrawGrid1->pos() + DrawGrid1->viewport()->pos();
    if (resize)
        MyEdit->setGeometry(origin.x() + cell.left() + 6, origin.y() + cell.top() + 6, cell.width() - 5,
                            cell.height() - 5);
    else
        MyEdit->move(origin.x() + cell.left() + 6, origin.y() + cell.top() + 6);
}

void TFoodPage::ShowPortionEdit()
{
    // Scrolls first so that the cell rectangle used for placing the edit is on screen.
    DrawGrid1->MakeRowVisible(m_nRow);
    PlacePortionEdit(true);
    MyEdit->show();
    MyEdit->raise();
    // Marks an open edit session; MyEditExit clears it, so FinishPortionEdit can tell whether the
    // portion was already stored.
    m_bPortionOpen = true;
    MyEdit->setFocus(Qt::OtherFocusReason);
}

void TFoodPage::HidePortionEdit()
{
    // A hidden edit gives the focus back to the page itself rather than to
    // the next control in the tab order, which would take it as chosen.
    if (MyEdit->hasFocus())
        setFocus(Qt::OtherFocusReason);
    MyEdit->hide();
}

void TFoodPage::FinishPortionEdit()
{
    // With the focus in the edit, hiding it runs MyEditExit already.
    HidePortionEdit();
    // Runs MyEditExit only if the focus change did not run it already, so the portion is stored
    // once.
    if (m_bPortionOpen)
        MyEditExit();
}

void TFoodPage::MyEditExit()
{
    m_bPortionOpen = false;
    StorePortion();
    MyEdit->hide();
    ClearPortion();
    emit AnketyModified();
    // If the food is still unanswered, the focus returns to the frequency group for the next
    // choice.
    if (!CurrentAnswer()->isAnswered())
        FocusFreqGroup();
}

void TFoodPage::MyEditKeyPress(int Key)
{
    if (Key == 13) {
        // Hiding the edit ends the editing: the typed portion is stored
        // (MyEditExit) before anything moves.
        FinishPortionEdit();
        // The move can be refused by the portion rule, which warns and opens the edit again.
        NextQuestion();
        ClearPortion();
        emit AnketyModified();
    }
    // Runs after every key, and after Enter it reads the food now current.
    if (!CurrentAnswer()->isAnswered())
        FocusFreqGroup();
}

// ---- Grid ----

QString TFoodPage::PortionText(int food) const
{
    ISNAnswer* answer = AnswerOf(food);
    // Missing and unanswered answers, and class 0, give an empty cell.
    if (answer && answer->isAnswered() && answer->getFrequency() != 0)
        return QString::number(answer->getPortion());
    return QString();
}

QString TFoodPage::FrequencyText(int food) const
{
    ISNAnswer* answer = AnswerOf(food);
    if (!answer || !answer->isAnswered())
        return QString();
    const int cls = answer->getFrequency();
    // A stored class outside the list of names shows nothing.
    if (cls < 0 || cls >= g_FreqCount)
        return QString();
    return QString::fromStdString(g_FreqNames[cls]);
}

QFont TFoodPage::NameFont(int food, bool current) const
{
    QFont font = CellFont(current ? 14 : 12);
    if (!current)
        return font;
    // The name column narrows with the window; the name of the food being
    // asked is written smaller rather than cut off where it would not fit.
    constexpr int SmallestSize = 6;
    const QString name = QString::fromStdString(g_ProductNames[food - 1]);
    // Room for the name is the column width less the 3 px text offset and 1 px. A 305 px column
    // gives 301 px, and the font shrinks one point at a time down to 6.
    const int room = DrawGrid1->ColWidth(1) - 3 - 1;
    while (font.pointSize() > SmallestSize && QFontMetrics(font).horizontalAdvance(name) > room)
        font.setPointSize(font.pointSize() - 1);
    return font;
}

void TFoodPage::RepaintGrid()
{
    DrawGrid1->viewport()->update();
}

void TFoodPage::DrawGrid1DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& Rect)
{
    Canvas->setPen(palette().color(QPalette::WindowText));
    if (ARow == 0) {
        // Header row: titles for columns 0 to 3 only.
        if (ACol > 3)
            return;
        Canvas->setFont(CellFont(12));
        TextOut(Canvas, Rect.left() + 3, Rect.top() + 3, QString::fromUtf8(HeaderTitles[ACol]));
        return;
    }
    // Rows past the current group's size are left unpainted.
    if (ARow > GroupSize())
        return;
    const int food = g_GroupFirst[m_nGroup - 1] + ARow - 1;
    const bool current = ARow == m_nRow;
    // The current row is painted white, with larger text set 6 px down instead of 3 to suit its 30
    // px height.
    Canvas->fillRect(Rect, SystemColor(current ? CurrentRowColor : CellColor));
    Canvas->setPen(Qt::black);
    switch (ACol) {
    case 0:
        Canvas->setFont(CellFont(current ? 14 : 12));
        TextOut(Canvas, Rect.left() + 3, Rect.top() + (current ? 6 : 3), QString::number(food));
        break;
    case 1:
        Canvas->setFont(NameFont(food, current));
        TextOut(Canvas, Rect.left() + 3, Rect.top() + (current ? 6 : 3),
                QString::fromStdString(g_ProductNames[food - 1]));
        break;
    case 2: {
        QRect box = Rect;
        // The current portion cell gets a frame, and its text is clipped inside it; portions of
        // other rows are drawn in bold.
        if (current) {
            Canvas->save();
            Canvas->setPen(SystemColor(PortionFrameColor));
            Canvas->setBrush(Qt::NoBrush);
            Canvas->drawRect(Rect.adjusted(0, 0, -1, -1));
            Canvas->restore();
            box = Rect.adjusted(1, 1, -1, -1);
        }
        const QString portion = PortionText(food);
        if (portion.isEmpty())
            break;
        Canvas->setFont(CellFont(current ? 14 : 12, !current));
        Canvas->save();
        Canvas->setClipRect(box, Qt::IntersectClip);
        TextOut(Canvas, box.left() + 3, box.top() + 3, portion);
        Canvas->restore();
        break;
    }
    case 3: {
        const QString label = FrequencyText(food);
        if (label.isEmpty())
            break;
        Canvas->setFont(CellFont(10, false, true));
        Canvas->save();
        Canvas->setClipRect(Rect, Qt::IntersectClip);
        // The frequency name is written in 10-point italics, clipped to its cell, lower on the
        // current row.
        TextOut(Canvas, Rect.left() + 5, Rect.top() + (current ? 8 : 5), label);
        Canvas->restore();
        break;
    }
    default:
        break;
    }
}

void TFoodPage::DrawGrid1SelectCell(int ACol, int, bool* CanSelect)
{
    // Only the hidden column can be selected: the grid's own selection
    // never shows.
    *CanSelect = ACol == 4;
}

void TFoodPage::DrawGrid1MouseDown(Qt::MouseButton, const QPoint& Pos)
{
    // Records the cell under the press; DrawGrid1Click reads it when the click follows.
    DrawGrid1->MouseToCell(Pos, m_nClickCol, m_nClickRow);
}

void TFoodPage::DrawGrid1Click()
{
    // Only a click on a food row does anything.
    if (m_nClickRow < 1 || m_nClickRow > GroupSize())
        return;
    // A click on another row moves there, if the portion rule allows it. On the current row, a
    // click on the name asks for pictures, and a click on the portion opens the edit when the
    // class is not 0.
    if (m_nClickRow != m_nRow) {
        SelectRow(m_nClickRow);
        return;
    }
    if (m_nClickCol == 1) {
        emit ShowPictures();
    } else if (m_nClickCol == 2 && CurrentAnswer()->getFrequency() != 0) {
        ShowPortion();
        ShowPortionEdit();
    }
}

void TFoodPage::DrawGrid1MouseMove(const QPoint& Pos)
{
    // The -1 defaults give the arrow cursor if MouseToCell leaves them unset.
    int col = -1;
    int row = -1;
    DrawGrid1->MouseToCell(Pos, col, row);
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Only the current row shows where clicking does something: an I-beam over an editable
    // portion, a hand over a name that has pictures.
    if (row == m_nRow && row >= 1) {
        if (col == 2 && CurrentAnswer()->getFrequency() != 0)
            shape = Qt::IBeamCursor;
        else if (col == 1 && g_PictureCounts[m_nFood - 1] > 0)
            shape = Qt::PointingHandCursor;
    }
    DrawGrid1->viewport()->setCursor(shape);
}

void TFoodPage::DrawGrid1TopLeftChanged()
{
    // Hiding the edit while it has the focus leaves it: the typed portion
    // is stored.
    HidePortionEdit();
    RepaintGrid();
}

// ---- Hint panel ----

void TFoodPage::UpdateHint()
{
    const int food = m_nFood;
    // A picture is shown only when the food has pictures, the application's ShowHintPicture
    // setting is on, and a LoadHintPicture loader is set and succeeds.
    if (g_PictureCounts[food - 1] > 0 && SNApplication().ShowHintPicture && LoadHintPicture &&
        LoadHintPicture(FoodImage, food)) {
        Memo1->hide();
        FoodImage->show();
        FoodImage->update();
        return;
    }
    // No picture to show (or it cannot be loaded): the weight hint.
    FoodImage->hide();
    Memo1->show();
    // Without a weight-hint list the text is emptied.
    Memo1->setPlainText(g_WeightHints ? QString::fromStdString((*g_WeightHints)[size_t(food - 1)]) : QString());
}

void TFoodPage::FoodImageClick()
{
    emit ShowPictures();
}

// ---- Layout ----

void TFoodPage::LayoutGrid()
{
    // The name column takes the width the other columns leave: a 540 px panel gives 540 - 32 - 73
    // - 119 - 8 = 308 px.
    DrawGrid1->setColWidth(1, Panel1->width() - DrawGrid1->ColWidth(0) - DrawGrid1->ColWidth(2) -
                                  DrawGrid1->ColWidth(3) - 8);
    // The selection is put back on the hidden column, and the edit is only moved, keeping its
    // size.
    DrawGrid1->setSelection(4, 1);
    PlacePortionEdit(false);
}

bool TFoodPage::ChooseFrequencyByKey(QAbstractButton* from, int key)
{
    int step = 0;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    default: return false;
    }
    // The focus moves to the neighbouring item before it is chosen, so the
    // portion edit that the choice opens keeps the focus.
    QAbstractButton* next = FreqButtons->button(FreqButtons->id(from) + step);
    if (next && next->isEnabled()) {
        next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        next->click();
    }
    // true for every arrow key, so the button's own arrow-key handling never runs.
    return true;
}

bool TFoodPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Only frequency buttons are handled, and only without modifiers other than the keypad
        // flag, so arrow keys on the keypad count too.
        if (button && FreqButtons->id(button) >= 0 &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            ChooseFrequencyByKey(button, key->key()))
            return true;
    }
    if ((watched == Panel1 && event->type() == QEvent::Resize) ||
        (watched == DrawGrid1 && (event->type() == QEvent::Resize || event->type() == QEvent::Move)))
        LayoutGrid();
    // Events are always passed on after the layout work; only handled arrow keys stop here.
    return QFrame::eventFilter(watched, event);
}
