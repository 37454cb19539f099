/*
 * Checks from the outside how the application treats an exception thrown in an event handler and
 * in which language Qt's own dialogs speak. main() fixes the locale variables before it builds the
 * application, and the tests rely on that order. A modal dialog holds up the code that opened it,
 * so the tests queue a timer beforehand; its callback reads the open dialog into local variables
 * and closes it, and the checks follow afterwards.
 */
#include "app/KovridaApplication.h"
#include "widgets/SaveDialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <stdexcept>

namespace {

// An object whose timer event fails the way a cancelled download does.
class FailingObject : public QObject
{
public:
    // Raised before the throw, so it shows that the event arrived even though the handler never
    // returns normally.
    int handled = 0;

protected:
    void timerEvent(QTimerEvent* event) override
    {
        // Stopping the timer comes first: with an interval of 0 it would otherwise fire again on
        // the next pass of the event loop and raise error after error.
        killTimer(event->timerId());
        ++handled;
        throw std::runtime_error("Невозможно установить соединение.");
    }
};

} // namespace

class TestErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void errorEndsTheEventAndIsShown();
    void qtTextsAreRussian();
    void fileDialogIsRussian();
};

void TestErrorBox::qtTextsAreRussian()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Нет"));
}

// The save dialog where the desktop has no dialog of its own is Qt's, and on a Russian desktop
// all of it speaks Russian: its columns, a folder's type, a file's type and size.
void TestErrorBox::fileDialogIsRussian()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Архив")));
    QFile file(folder.filePath(QStringLiteral("kurs.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 3000 / 1024 is about 2.93, which the size column shows as "2,9 КБ".
    file.write(QByteArray(3000, 'x'));
    file.close();
    QWidget window;
    SaveDialog save(&window);
    save.setFileName(folder.filePath(QStringLiteral("новый.txt")));
    QStringList headers;
    QStringList rows;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setViewMode(QFileDialog::Detail);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel* model = view->model();
        // The dialog's model reads the folder in the background, so the file and the subfolder may
        // turn up a little later.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
        for (int column = 0; column < 3; ++column)
            headers.append(model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < 2; ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells.append(model->index(row, column, view->rootIndex()).data().toString());
            rows.append(cells.join(u'|'));
        }
        dialog->reject();
    });
    QVERIFY(!save.execute());
    // Sorting makes the result independent of the view's order; Latin "kurs.txt" comes before
    // Cyrillic "Архив". The folder has no size, hence its empty middle cell.
    rows.sort();
    QCOMPARE(headers, (QStringList{"Имя", "Размер", "Тип"}));
    QCOMPARE(rows, (QStringList{"kurs.txt|2,9 КБ|Текстовый документ", "Архив||Папка"}));
}

void TestErrorBox::errorEndsTheEventAndIsShown()
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(100, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    FailingObject failing;
    failing.startTimer(0);
    QTRY_COMPARE(failing.handled, 1);
    QTRY_COMPARE(text, QStringLiteral("Невозможно установить соединение."));
    QCOMPARE(title, QStringLiteral("Kovrida"));
    QCOMPARE(icon, QMessageBox::Critical);

    // The application goes on handling events after the failed one.
    bool later = false;
    QTimer::singleShot(0, [&later] { later = true; });
    QTRY_VERIFY(later);
}

int main(int argc, char** argv)
{
    // A Russian desktop, whatever the machine that runs the test.
    qputenv("LANG", "ru_RU.UTF-8");
    // These three variables take precedence over LANG and would override the Russian setting.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    KovridaApplication application(argc, argv);
    TestErrorBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorbox.moc"
