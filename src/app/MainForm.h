#pragma once

#include <QWidget>

// The main window. Its creation runs the program's start-up work and its destruction the
// shut-down work, in a normal run and in the silent run alike.
class TfmMain : public QWidget
{
    Q_OBJECT

public:
    explicit TfmMain(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfmMain() override;

private:
    void FormCreate();
    void FormDestroy();

    QStringList m_arguments;
};

extern TfmMain* fmMain;
