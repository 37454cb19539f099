#pragma once

#include <QObject>

class QWidget;

// Makes every dialog at least as wide as its title needs, so that the window manager shows the
// title whole. Qt sizes a message box to its text alone (on Windows it adds the title), and a
// short question under a longer title ("Подтверждение") was cut to "Подт...дение". Installed on
// the application, it widens a dialog as it is shown, before the window appears.
class DialogTitleFit : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The width a window needs for its title: the title's text in the title-bar font (bold, as
    // most desktops draw it), with room for the window's icon and buttons.
    static int titleWidth(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
