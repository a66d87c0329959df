#pragma once
// The question the patient report asks when the reported energy intake
// falls below the estimated expenditure: does the patient keep a special
// weight-loss diet? "Да" ends the dialog with the modal result 1; "Нет",
// and closing the window from its title bar, with 2.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TFilterFrm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterFrm(QWidget* owner = nullptr);

    QLabel* Label1;
    QFrame* Bevel1;
    QPushButton* FilterFrm;  // "Да"
    QPushButton* Button2;    // "Нет"

    void FilterFrmClick();
    void Button2Click();

    // Closing the window (title bar) ends the dialog as "Нет" does.
    void reject() override;

protected:
    // Escape does not close the dialog: it has no cancel button.
    void keyPressEvent(QKeyEvent* event) override;
};
