#pragma once
// The frame of the first editor page: personal data (case-record number,
// full name, birth date, sex) and anthropometry (height, weight, waist and
// hip circumference). The frame has no code of its own: the main window
// binds its events to its own handlers and moves the texts into the
// questionnaire.
#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TCommonFrm : public QFrame {
    Q_OBJECT
public:
    explicit TCommonFrm(QWidget* parent = nullptr);

    // The input controls in tab order; each carries the Tag that the Enter
    // handling goes by (0 to 7; both sex buttons 3).
    QFrame* Panel1;
    QLineEdit* NumEdit;
    QLineEdit* FIOEdit;
    QLineEdit* BirthdayEdit;
    QRadioButton* rbtnMan;
    QRadioButton* rbtnWomen;
    QLineEdit* HeightEdit;
    QLineEdit* WeightEdit;
    QLineEdit* TaliaEdit;
    QLineEdit* BedroEdit;
    QPushButton* btnNext;
    // The visit identifier of the questionnaire: hidden, never read back.
    QLineEdit* EditGUID;

    // The full name takes no more characters than the questionnaire table's
    // FIO column holds (CHAR(40)).
    static constexpr int FIOWidth = 40;

    // The birth date mask for a date separator: day and month of one or
    // two digits, a year of four, the separators kept in the text; the
    // year comes first where the settings read it first.
    static QString birthDateMask(char dateSeparator, bool yearFirst = false);
    // A birth date as the mask holds it: the settings' order with two-digit
    // day and month and the four-digit year, so that every digit fills its
    // place ("05/31/1950", never "5_/31/1950"); empty for day 0, a birth
    // date that was not entered.
    static QString birthDateText(double date);
};
