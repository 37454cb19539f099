#include "MainForm.h"

TfmMain* fmMain = nullptr;

TfmMain::TfmMain(const QStringList& arguments, QWidget* parent) : QWidget(parent), m_arguments(arguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Kovrida v 1.64"));
    setMinimumSize(425, 293);
    resize(425, 293);
    FormCreate();
}

TfmMain::~TfmMain()
{
    FormDestroy();
}

void TfmMain::FormCreate() {}

void TfmMain::FormDestroy() {}
