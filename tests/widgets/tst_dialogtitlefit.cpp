#include "widgets/DialogTitleFit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// Dialogs as wide as their titles need: a short question under a long title, as the archive's
// delete confirmation asks, and a dialog of the program's own with a small layout.
class TestDialogTitleFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void titleShowsWhole_data();
    void titleShowsWhole();
    void widerDialogKeepsItsWidth();

private:
    // Shows `dialog` modally as the program does and returns its width while it is on the screen.
    static int shownWidth(QDialog& dialog);
};

void TestDialogTitleFit::initTestCase()
{
    qApp->installEventFilter(new DialogTitleFit(qApp));
}

int TestDialogTitleFit::shownWidth(QDialog& dialog)
{
    int width = -1;
    // Read once the dialog has settled on the screen.
    QTimer::singleShot(300, &dialog, [&] {
        width = dialog.width();
        dialog.reject();
    });
    dialog.exec();
    return width;
}

void TestDialogTitleFit::titleShowsWhole_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("delete confirmation")
        << QStringLiteral("Подтверждение") << QStringLiteral("Удалить запись ?");
    QTest::newRow("long title") << QStringLiteral("Сохранение графика курса доллара США")
                                << QStringLiteral("Да?");
}

void TestDialogTitleFit::titleShowsWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    QDialog own;
    own.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&own);
    layout->addWidget(new QLabel(text));
    for (QDialog* dialog : {static_cast<QDialog*>(&box), &own}) {
        const int width = shownWidth(*dialog);
        QVERIFY2(width >= DialogTitleFit::titleWidth(*dialog), qPrintable(dialog->metaObject()->className()));
        // Wide enough for the title's text with the title-bar buttons beside it.
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        QVERIFY(width > QFontMetrics(bold).horizontalAdvance(title) + 3 * QFontMetrics(bold).height());
    }
}

void TestDialogTitleFit::widerDialogKeepsItsWidth()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Ок"));
    dialog.setMinimumWidth(900);
    QCOMPARE(shownWidth(dialog), 900);
}

QTEST_MAIN(TestDialogTitleFit)
#include "tst_dialogtitlefit.moc"
