#pragma once

#include <QDialog>

class QPushButton;

// The chart window of one currency, opened modally from a board row.
class TfmDiag : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDiag(QWidget* parent = nullptr);

    int ValutaIndex = 0; // the charted currency
    QPushButton* btOk;
};
