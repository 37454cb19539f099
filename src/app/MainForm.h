#pragma once

#include "RatesRefresh.h"
#include "ServiceClient.h"
#include "ValutaSlots.h"
#include "XmlScanner.h"
#include "ArchiveTable.h"
#include "RateLookup.h"

#include <QWidget>

#include <memory>

class ConverterPage;
class DateEdit;
class InfoPage;
class PickMenu;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTimer;
class RatesBoard;
class Registry;
class TrayController;

// The main window. It owns the program's state and wires the pages together; its creation runs
// the start-up work and its destruction the shut-down work, in a normal run and in the silent
// run alike.
class TfmMain : public QWidget
{
    Q_OBJECT

public:
    static const char* const Caption; // "Kovrida v 1.64"

    // `archiveFolder` holds the rates archive: the program file's folder.
    TfmMain(const QStringList& arguments, const QString& archiveFolder, QWidget* parent = nullptr);
    ~TfmMain() override;

    // Shows the window as the start-up left it: normal, maximised or minimised ("/m").
    void showAsStarted();

    QTabWidget* pc;
    QWidget* tsCurs;
    QWidget* tsCalc;
    QWidget* tsArchive;
    QWidget* tsInfo;
    DateEdit* edDate;
    QPushButton* btOk;
    QPushButton* btValuta;
    QPushButton* Button1;
    QPushButton* Button2;
    PickMenu* pmValuta;
    QTimer* tmUpdate;
    TrayController* tray; // TrayIcon, pmTray and the way to the notification area and back
    RatesBoard* board;
    ConverterPage* calculator;
    InfoPage* info;
    QComboBox* cbValuta;

    ValutaSlots Valuta;
    XmlScanner XmlParser;
    ServiceClient client;
    ArchiveTable taValuta;
    RateLookup lookup;
    RatesRefresh refresh;

    void RefreshRates(bool online, bool display, QDate date);
    bool ShowCurs(int index, bool online, bool display, QDate date);
    void UpdateValutaCaption();

public slots:
    void btOkClick();
    void pcChange();
    void btValutaClick();
    void MenuItemClick(int index);
    void sbClick(int index);
    void sb1Click(int index, const QString& hint);
    void sb2Click(int index);
    void edDateAcceptDate(QDate date);
    void tmUpdateTimer();
    void Button1Click();
    void Button2Click();
    void miAutoUpdateClick();
    void miAutoRunClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void FormCreate();
    void FormDestroy();
    void showPresentation(int index, const RatePresentation& presentation);

    QStringList m_arguments;
    QString m_archiveFolder;
    std::unique_ptr<Registry> m_registry;
    bool m_startMaximized = false;
    bool m_startMinimized = false;
};

extern TfmMain* fmMain;
