#pragma once
// The physical-activity frame of the questionnaire editor: three pages of
// time pickers on which the operator enters, in hours and minutes, how the
// patient spends a working day (split by effort), the rest of the working
// day and a day off. Each group is kept within its budget (the working
// day, the rest of 24 hours, 24 hours); the frame shows the time still to
// distribute and lets the operator go on only when it is used up exactly.
//
// A picker holds its duration plus one second (a picker cannot hold 0):
// the checks take that second off again, the transfer into the
// questionnaire (GetHours) keeps it.
//
// Pickers set by the program (SetPicker, SetHours) raise no change check.
// btnNext runs Button5Click; a host that moves the hours into its
// questionnaire on Next reconnects btnNext to its own handler, which calls
// Button5Click itself and then reads and clears m_bFinished.
#include <QFrame>
#include <array>
#include <optional>
#include <string>

#include "platform/core/DateTime.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimeEdit;

class TFizAktiv : public QFrame {
    Q_OBJECT
public:
    explicit TFizAktiv(QWidget* parent = nullptr);

    static constexpr int GroupWork = 0;     // page 0: the working day
    static constexpr int GroupOther = 1;    // page 1: the rest of the working day
    static constexpr int GroupWeekend = 2;  // page 2: a day off

    // The 18 hours of the pickers as the questionnaire stores them: for each
    // picker h + m/60 + s/3600 (the held second included) as a float.
    void GetHours(float work[6], float other[6], float weekend[6]) const;
    // Shows stored hours: each value v as hours floor(v), minutes the
    // truncation of (v - floor(v)) x 60, seconds 1. Zero hours give
    // 00:00:01, the picker of an empty questionnaire. Values a picker
    // cannot show are held at its bounds (00:00, 23:59).
    void SetHours(const float work[6], const float other[6], const float weekend[6]);
    // Sets a picker from the program (no change check runs).
    static void SetPicker(QTimeEdit* picker, const QTime& time);

    int ActivePage() const;

    // Components.
    QFrame* Panel1 = nullptr;               // the frame's outer panel
    QStackedWidget* PageControl1 = nullptr; // the three pages, no tabs
    QWidget* TabSheet3 = nullptr;           // page 0
    QWidget* TabSheet1 = nullptr;           // page 1
    QWidget* TabSheet2 = nullptr;           // page 2
    QFrame* Panel2 = nullptr;               // page panels
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QTimeEdit* dtWorkDay = nullptr;
    QTimeEdit* dtWorkVeryHard = nullptr;
    QTimeEdit* dtWorkHard = nullptr;
    QTimeEdit* dtWorkNormal = nullptr;
    QTimeEdit* dtWorkEasy = nullptr;
    QTimeEdit* dtWorkRest = nullptr;
    QTimeEdit* dtOtherPath = nullptr;
    QTimeEdit* dtOtherVeryHard = nullptr;
    QTimeEdit* dtOtherHard = nullptr;
    QTimeEdit* dtOtherNormal = nullptr;
    QTimeEdit* dtOtherEasy = nullptr;
    QTimeEdit* dtOtherRest = nullptr;
    QTimeEdit* dtWeekendVeryHard = nullptr;
    QTimeEdit* dtWeekendHard = nullptr;
    QTimeEdit* dtWeekendNormal = nullptr;
    QTimeEdit* dtWeekendEasy = nullptr;
    QTimeEdit* dtWeekendRest = nullptr;
    QTimeEdit* dtWeekendSleep = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Image8 = nullptr;
    QLabel* Image9 = nullptr;
    QLabel* Image10 = nullptr;
    QLabel* Image17 = nullptr;
    QLabel* Image11 = nullptr;
    QLabel* Image12 = nullptr;
    QLabel* Image13 = nullptr;
    QLabel* Image14 = nullptr;
    QLabel* Image15 = nullptr;
    QLabel* Image16 = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QLabel* pnlRemain = nullptr;
    QLabel* lbHourRemain = nullptr;
    QLabel* lbMinRemain = nullptr;
    QFrame* Panel5 = nullptr;               // hint panel
    QLabel* Label1 = nullptr;               // hint text

    // Set by Next on the last page; read and cleared by the host.
    bool m_bFinished = false;

    // Pickers of each group in row order (Tag = position).
    std::array<QTimeEdit*, 6> Pickers(int group) const;

    // Handlers.
    void OnWorkChange(QObject* Sender);
    void OnOtherChange(QObject* Sender);
    void OnWeekendChange(QObject* Sender);
    void Button5Click();
    void Button6Click();
    void TabSheet3Show();
    void dtWorkVeryHardEnter(QObject* Sender);
    void dtWorkVeryHardExit(QObject* Sender);
    void OnOtherEnter(QObject* Sender);
    void OnOtherExit(QObject* Sender);
    void OnWeekendEnter(QObject* Sender);
    void OnWeekendExit(QObject* Sender);
    void Image1MouseMove(QObject* Sender, int X, int Y);
    void OtherMouseMove(QObject* Sender, int X, int Y);
    void WeekendMouseMove(QObject* Sender, int X, int Y);
    void Image1Click(QObject* Sender);
    void Image6Click(QObject* Sender);
    void Image11Click(QObject* Sender);
    void Panel1MouseMove(QObject* Sender);

    // The hint text of a row of a page; none for rows without one.
    static std::optional<std::string> HintText(int page, int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Values = std::array<plat::TDateTime, 6>;

    void ReadWork();
    void ReadOther();
    void ReadWeekend();
    void ReadGroup(int group);
    void KeepWork();
    void KeepOther();
    void KeepWeekend();
    void RecalcWork();
    void RecalcOther();
    void RecalcWeekend();
    void RecalcPage();
    void ShowRemain(plat::TDateTime remain);
    void SetBack(int group, QObject* sender);
    void ShowPage(int page);
    void HintEnter(int page, QObject* sender);
    void HintExit();
    void HintMouseMove(int page, QObject* sender, int x, int y);
    void PlaceRemainLabels();

    QWidget* BuildPage(int group, QFrame*& panel);

    bool m_bHintLock = false;
    plat::TDateTime m_RemainWork = 0;
    plat::TDateTime m_RemainOther = 0;
    plat::TDateTime m_RemainWeekend = 0;
    std::array<Values, 3> m_Current{};
    std::array<Values, 3> m_Accepted{};
    std::array<std::array<QTimeEdit*, 6>, 3> m_Pickers{};
    std::array<std::array<QLabel*, 6>, 3> m_Images{};
    QObject* m_pressedImage = nullptr;
};
