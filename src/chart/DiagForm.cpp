#include "DiagForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfmDiag::TfmDiag(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDiag"));
    btOk = new QPushButton(QStringLiteral("ОК"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 360);
}
