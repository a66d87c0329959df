#pragma once
// Shows a write the questionnaire store refused, once the store has let go
// of the table: "Error.log" gets the failure, then the error box owned by
// the window asks nothing but OK.
#include "Snanketybase.h"

class QWidget;

// Writes the log (when the error has a headline) and shows the box with
// the error's text ("Сонарис", stop icon, OK). Nothing for Kind::None.
void ShowStoreWriteError(QWidget* owner, const AnketyWriteError& error);
