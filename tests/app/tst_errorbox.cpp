/*
 * Throws from a timer event under KovridaApplication and checks that the error reaches the user as
 * a message box and that the event loop goes on after it. A single shot armed beforehand reads and
 * accepts the box; the QTRY checks are what run the loop. The button texts Qt supplies under this
 * application are read as well.
 */
#include "app/KovridaApplication.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// An object whose timer event fails the way a cancelled download does.
class FailingObject : public QObject
{
public:
    int handled = 0;

protected:
    void timerEvent(QTimerEvent* event) override
    {
        // A zero timer fires again at once, so it has to end before the throw or the error would
        // repeat.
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
};

void TestErrorBox::qtTextsAreRussian()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), QStringLiteral("Нет"));
}

void TestErrorBox::errorEndsTheEventAndIsShown()
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Armed before the failing timer starts, because the modal box holds up the test until it is
    // accepted here.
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
    // QTEST_MAIN would create a plain QApplication, and then the handling of exceptions by this
    // class would not be tested.
    KovridaApplication application(argc, argv);
    TestErrorBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorbox.moc"
