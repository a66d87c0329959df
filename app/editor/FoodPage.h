#pragma once
// The food-frequency page of the questionnaire editor ("Частота
// потребления пищи"). It asks the 72 food questions group by group: a
// grid shows the foods of the current group with their portion and
// frequency, tabs switch groups, a radio group picks the frequency class
// of the current food, a small edit over the grid takes the portion in
// grams, and a hint panel shows the food's first picture or its weight
// hint. Answers go straight into the questionnaire as they are entered.
//
// Invariant after every completed move: m_nFood = first food of m_nGroup
// + m_nRow - 1, 1 <= m_nRow <= size of the group.
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <functional>

class ISNAnkety;
class ISNAnswer;
class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class TDrawGrid;
class TTabControl;

// The portion edit: a masked edit of up to ten digits. Its text is
// "empty" after the program has emptied it and until the operator types;
// once typed into, its text holds the mask's blanks as well.
class TPortionEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPortionEdit(QWidget* parent = nullptr);
    bool isTextEmpty() const;
    // Sets the text from the program; an emptied edit takes typing from
    // its first position.
    void SetText(const QString& text);
    // The digits the text holds: leading blanks skipped, reading stops at
    // the first non-digit; a text of blanks gives 0. A value beyond the
    // largest 32-bit portion is held at that value.
    int32_t digitsValue() const;

signals:
    // A character key (Enter as 13) after the edit has handled it.
    void KeyPress(int key);
    // The edit lost the focus to another control of its window.
    void Exit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A picture stretched to the widget keeping its proportions; a click
// raises Click.
class TFoodImage : public QLabel {
    Q_OBJECT
public:
    explicit TFoodImage(QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

class TFoodPage : public QFrame {
    Q_OBJECT
public:
    explicit TFoodPage(ISNAnkety& ankety, QWidget* parent = nullptr);
    ~TFoodPage() override;

    // ---- Operations ----
    bool SelectRow(int row);
    bool SelectGroup(int group);
    void NextQuestion();
    void PrevQuestion();
    void StorePortion();
    void ShowPortion();
    void ClearPortion();
    // Ends the typing of a portion: hides the portion edit and, when it was
    // open, stores what was typed (MyEditExit) exactly once. Nothing
    // happens while the edit is not open. Commands that save the
    // questionnaire or leave the editor settle the page this way before
    // they change anything.
    void FinishPortionEdit();
    void UpdateHint();
    void RepaintGrid();

    // Fills the hint panel's image with the current food's first picture;
    // false when the picture cannot be loaded. Set by the window that owns
    // the picture loader; without it the hint panel shows the weight hint.
    std::function<bool(QLabel* image, int food)> LoadHintPicture;

    // ---- Position ----
    int m_nFood = 1;
    int m_nRow = 1;
    int m_nGroup = 1;
    int m_nClickRow = 1;
    int m_nClickCol = 0;
    bool m_bFreqFocused = false;

    // ---- Components ----
    QFrame* Panel1 = nullptr;          // left: header, grid, tabs
    QFrame* Panel3 = nullptr;          // right: frequency, buttons, hint
    QLabel* TableHeader = nullptr;
    TDrawGrid* DrawGrid1 = nullptr;
    TPortionEdit* MyEdit = nullptr;
    TTabControl* TabControl1 = nullptr;
    QGroupBox* FreqRadioGroup = nullptr;
    QButtonGroup* FreqButtons = nullptr; // the eight items, id = class
    QPushButton* NextButton = nullptr;
    QPushButton* PrevButton = nullptr;
    QFrame* Panel10 = nullptr;
    TFoodImage* FoodImage = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // Selected item of the frequency group; -1 when none.
    int FreqItemIndex() const;
    // Selects an item from the program (no click is raised).
    void SetFreqItemIndex(int index);

    // Texts of a food row's portion and frequency cells as drawn: the
    // portion when the answer is answered with a class other than 0, the
    // frequency label when it is answered.
    QString PortionText(int food) const;
    QString FrequencyText(int food) const;
    // The font of a food's name in the name column: the row's size (14 in
    // the current row, 12 in the others); in the current row smaller when
    // the name would not fit the column's width otherwise.
    QFont NameFont(int food, bool current) const;

    // ---- Handlers ----
    void DrawGrid1DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& Rect);
    void DrawGrid1SelectCell(int ACol, int ARow, bool* CanSelect);
    void DrawGrid1MouseDown(Qt::MouseButton Button, const QPoint& Pos);
    void DrawGrid1MouseMove(const QPoint& Pos);
    void DrawGrid1Click();
    void DrawGrid1TopLeftChanged();
    void MyEditExit();
    void MyEditKeyPress(int Key);
    void TabControl1Change();
    void FreqRadioGroupClick();
    void FreqRadioGroupEnter();
    void FreqRadioGroupExit();
    void SelectButtonClick();
    void NextButtonClick();
    void PrevButtonClick();
    void FoodImageClick();

signals:
    // The questionnaire was modified (a frequency chosen, a portion left or
    // confirmed).
    void AnketyModified();
    // The picture viewer is asked for the current food.
    void ShowPictures();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ISNAnswer* CurrentAnswer() const;
    ISNAnswer* AnswerOf(int food) const;
    int GroupSize() const;
    // The portion rule, applied before every move away from the current
    // food: false (after the warning) when the move is refused.
    bool PortionRuleAllowsMove();
    void UpdateQuestionButtons();
    void PlacePortionEdit(bool resize);
    void ShowPortionEdit();
    void HidePortionEdit();
    void FocusFreqGroup();
    // Tab reaches the frequency group on its checked item (the first one
    // when none is checked) and leaves it from there, as it does a radio
    // group of Windows: entering the group never lands on, and so never
    // offers Space, another class than the food's.
    void KeepTabStopOnCheckedItem();
    // An arrow key on an item of the frequency group chooses the item
    // before or after it as a click does; false for other keys.
    bool ChooseFrequencyByKey(QAbstractButton* from, int key);
    void LayoutGrid();

    ISNAnkety& m_Ankety;
    // True while the portion edit is open for typing: from the moment it is
    // shown and given the focus until MyEditExit has stored what was typed.
    // Hiding the edit while it has the focus runs MyEditExit on its own, so
    // whoever hides it on purpose looks here to know whether the exit is
    // still to run.
    bool m_bPortionOpen = false;
};
