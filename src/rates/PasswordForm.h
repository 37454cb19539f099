#pragma once

#include "rates/ServiceClient.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The proxy credentials dialog "Соединение с Internet".
class TfmPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPassword(QWidget* parent = nullptr);

    // Shows the dialog modally over `parent`, filled with the given credentials; on OK they take
    // what was typed. False when the dialog was not closed with OK.
    static bool ask(ServiceClient::Credentials& credentials, QWidget* parent = nullptr);

private:
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
    QCheckBox* m_savePasswordCheck;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
