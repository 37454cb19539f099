/*
 * Builds the credentials dialog in code and runs it for the caller. ask creates one on the stack,
 * copies the credentials into the fields, waits in exec for an answer, and copies the fields back
 * after OK alone. The constructor makes the widgets children of the dialog, so they go with it
 * when ask returns.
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

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbSavePassword = new QCheckBox(QStringLiteral("Сохранять настройки"), this);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    cbSavePassword->setChecked(true);

    btOk = new QPushButton(QStringLiteral("ОК"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // accept and reject end exec with the result that ask tests; pressing Esc or closing the
    // window counts as reject.
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    auto* userLabel = new QLabel(QStringLiteral("Пользователь:"), this);
    userLabel->setBuddy(edUser);
    auto* passwordLabel = new QLabel(QStringLiteral("Пароль:"), this);
    passwordLabel->setBuddy(edPassword);
    fields->addRow(userLabel, edUser);
    fields->addRow(passwordLabel, edPassword);
    fields->addRow(QString(), cbSavePassword);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Holds the dialog at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size must be settled before centring, because rect() is read for it. On a 1920 by
        // 1040 area at the origin, a 300 by 150 dialog moves to (959, 519) minus (149, 74), that
        // is (810, 445).
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

bool TfmPassword::ask(ServiceClient::Credentials& credentials, QWidget* parent)
{
    TfmPassword dialog(parent);
    dialog.edUser->setText(credentials.user);
    dialog.edPassword->setText(credentials.password);
    // Returning here leaves `credentials` as the caller gave them, whatever was typed.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    credentials.user = dialog.edUser->text();
    credentials.password = dialog.edPassword->text();
    credentials.save = dialog.cbSavePassword->isChecked();
    return true;
}
