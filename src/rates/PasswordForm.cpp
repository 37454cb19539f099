/*
 * Shows a modal dialog for a user name and password and hands back what was typed. The constructor
 * builds the controls and places the window; ask() fills the fields, runs the dialog and copies
 * them back after OK.
 */
#include "rates/PasswordForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfmPassword::TfmPassword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPassword"));
    setWindowTitle(QStringLiteral("Соединение с Internet"));

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("edUser"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("edPassword"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_savePasswordCheck = new QCheckBox(QStringLiteral("Сохранять настройки"), this);
    m_savePasswordCheck->setObjectName(QStringLiteral("cbSavePassword"));
    // Each new dialog starts with the box checked; ask() does not set it from the credentials.
    m_savePasswordCheck->setChecked(true);

    m_okButton = new QPushButton(QStringLiteral("ОК"), this);
    m_okButton->setObjectName(QStringLiteral("btOk"));
    // As the default button, OK is also pressed by Enter in either field.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("btCancel"));
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    auto* userLabel = new QLabel(QStringLiteral("Пользователь:"), this);
    userLabel->setBuddy(m_userEdit);
    auto* passwordLabel = new QLabel(QStringLiteral("Пароль:"), this);
    passwordLabel->setBuddy(m_passwordEdit);
    fields->addRow(userLabel, m_userEdit);
    fields->addRow(passwordLabel, m_passwordEdit);
    fields->addRow(QString(), m_savePasswordCheck);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The window keeps the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size must be settled before rect() is used for centring. On an available area of
        // 1920 by 1040 at the origin, a dialog of 300 by 160 moves to 959 - 149 = 810 and 519 - 79
        // = 440.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

bool TfmPassword::ask(ServiceClient::Credentials& credentials, QWidget* parent)
{
    TfmPassword dialog(parent);
    dialog.m_userEdit->setText(credentials.user);
    dialog.m_passwordEdit->setText(credentials.password);
    // Any other way of closing leaves the caller's credentials as they were, because they are
    // written after this test.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    credentials.user = dialog.m_userEdit->text();
    credentials.password = dialog.m_passwordEdit->text();
    credentials.save = dialog.m_savePasswordCheck->isChecked();
    return true;
}
