#include "widgets/DialogTitleFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace {

// The window's icon and its buttons (close, and often minimise and maximise) with their
// spacing take about this many text lines of width.
constexpr int ButtonRoomInLines = 10;

} // namespace

int DialogTitleFit::titleWidth(const QWidget& window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(window.windowTitle()) + ButtonRoomInLines * metrics.height();
    if (const QScreen* screen = window.screen())
        width = qMin(width, screen->availableGeometry().width());
    return width;
}

bool DialogTitleFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow() || dialog->windowTitle().isEmpty())
        return QObject::eventFilter(watched, event);
    // The dialog sizes itself first (a message box fixes its size as it is shown), then it is
    // widened where the title needs it; the window is mapped only after this event.
    static_cast<QObject*>(dialog)->event(event);
    const int needed = titleWidth(*dialog);
    if (dialog->width() >= needed)
        return true;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        // A message box fixes its size from its layout again whenever it changes: its text takes
        // the room, and the box sizes itself anew.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setMinimumWidth(label->width() + needed - box->width());
            box->setText(box->text());
        }
    } else {
        dialog->setMinimumWidth(needed);
        dialog->resize(needed, dialog->height());
    }
    return true;
}
