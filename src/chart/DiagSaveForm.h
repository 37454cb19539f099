#pragma once

#include "chart/PictureFormat.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

// The dialog "Сохраниние диаграммы": which picture format, and whether to the clipboard or to a
// file. Made anew for every save, so it opens on BMP and the clipboard.
class TfmDiagSave : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDiagSave(QWidget* parent = nullptr);

    PictureFormat format() const;
    bool toFile() const;

private:
    QGroupBox* m_formatBox;
    QButtonGroup* m_formatButtons;
    QGroupBox* m_saveToBox;
    QButtonGroup* m_saveToButtons;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
