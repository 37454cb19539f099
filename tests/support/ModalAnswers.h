#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Answers to the modal dialogs a test opens, given before the dialog shows: each one waits for
// the next modal window and acts on it as a user would. Header only: for tests of windows.
namespace ModalAnswers {

// What a file dialog showed when it opened.
struct FileDialogSeen
{
    bool shown = false;
    QString title;
    QStringList filters;
    QString proposedFile;
    int proposedFilter = 0; // from 1
};

// Chooses the file type at `filterIndex` (from 1), types `path` and accepts; an empty path
// cancels, and so does a dialog still open after the acceptance (a replacement refused).
inline void answerFileDialog(int filterIndex, const QString& path, FileDialogSeen* seen = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (seen) {
            seen->shown = true;
            seen->title = dialog->windowTitle();
            seen->filters = dialog->nameFilters();
            seen->proposedFile = dialog->selectedFiles().value(0);
            seen->proposedFilter = int(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) + 1;
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectNameFilter(dialog->nameFilters().value(filterIndex - 1));
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Presses `button` in the next message box and keeps its text.
inline void answerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

// Presses `button` in the next message box, which may come after other modal windows (a file
// dialog) have closed, and keeps its text.
inline void answerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
    poll->start();
}

// Accepts the message box that opens next, as Enter does, and keeps its text.
inline void acceptMessageBox(QString* text = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        box->accept();
    });
}

// Accepts the first message box that opens while `owner` lives, whenever it comes, and keeps its
// text.
inline void acceptNextMessageBox(QObject* owner, QString* text)
{
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        *text = box->text();
        box->accept();
    });
    poll->start();
}

// Presses `buttons` in turn in the message boxes that come one after another, keeping their texts.
inline void answerMessageBoxes(QList<QMessageBox::StandardButton> buttons, QStringList* texts)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    auto answered = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(poll, &QTimer::timeout, [=]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered->data())
            return;
        *answered = box;
        texts->append(box->text());
        box->button(buttons.takeFirst())->click();
        if (buttons.isEmpty()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// Acts on the modal window of type T that is open when the event loop next runs (the dialog a
// test is about to open); nothing when there is none.
template <typename T, typename Handler> void atModal(Handler handle)
{
    QTimer::singleShot(0, [handle] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            handle(dialog);
    });
}

// Handles the next modal window of type T from inside its event loop, whenever it comes; the
// handler closes it.
template <typename T, typename Handler> void whenModal(Handler handle)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(dialog);
        }
    });
    timer->start();
}

// Refuses every proxy credentials dialog ("fmPassword") that opens while `owner` lives, as a user
// who will not give them, and counts them in `asked`; `whileAsked` looks at the program while the
// dialog is still open.
inline void refuseCredentials(QObject* owner, int* asked, std::function<void()> whileAsked = {})
{
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [asked, whileAsked = std::move(whileAsked)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == QLatin1String("fmPassword") && dialog->isVisible()) {
            ++*asked;
            if (whileAsked)
                whileAsked();
            dialog->reject();
        }
    });
    poll->start();
}

} // namespace ModalAnswers
