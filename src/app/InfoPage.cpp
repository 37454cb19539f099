/*
 * Builds the information page from plain child widgets and opens its two links. Both links keep
 * their target in the label's own text: a click reads it back, and the mail link adds a subject
 * made from the window caption. The page's owner can open the web link directly, by the same path
 * as a click.
 */
#include "app/InfoPage.h"

#include "app/Contacts.h"
#include "widgets/LinkLabel.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

LinkLabel* linkLabel(const QString& text, const QString& hint, const char* name, QWidget* parent)
{
    auto* label = new LinkLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(hint);
    label->setAccessibleDescription(hint);
    return label;
}

QLabel* captionLabel(const char* text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

InfoPage::InfoPage(const QString& windowCaption, QWidget* parent)
    : QFrame(parent), m_windowCaption(windowCaption)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);

    // Each widget is a child of the page, which deletes it; the object names let it be found from
    // outside.
    auto* memo = new QLabel(QStringLiteral("Параметры командной строки:\n\n/h - не выводить окно на экран\n"
                                           "/g - получить курсы на текущую дату\n/m - свернуть окно"),
                            this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    auto* rights = new QLabel(QString::fromUtf8(Contacts::RightsNotice), this);
    rights->setObjectName(QStringLiteral("Label12"));
    rights->setAlignment(Qt::AlignHCenter);

    auto* messenger = new QLabel(QString::fromUtf8(Contacts::Messenger), this);
    messenger->setObjectName(QStringLiteral("Label9"));
    messenger->setStyleSheet(QStringLiteral("color: blue;"));
    messenger->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_mailLink = linkLabel(QString::fromUtf8(Contacts::Email),
                           QStringLiteral("Написать письмо разработчикам"), "Label5", this);
    m_webLink = linkLabel(QString::fromUtf8(Contacts::WebAddress),
                          QStringLiteral("Посетить домашнюю страницу"), "laURL", this);
    connect(m_mailLink, &LinkLabel::activated, this, &InfoPage::openMail);
    connect(m_webLink, &LinkLabel::activated, this, &InfoPage::openWebPage);

    // Made without a parent: addLayout() below hands it to the page's layout.
    auto* contacts = new QGridLayout;
    contacts->setHorizontalSpacing(2);
    contacts->addWidget(captionLabel("ICQ:", "Label8", this), 0, 0);
    contacts->addWidget(messenger, 0, 1);
    contacts->addWidget(captionLabel("E-mail:", "Label4", this), 1, 0);
    contacts->addWidget(m_mailLink, 1, 1);
    contacts->addWidget(captionLabel("WWW:", "Label10", this), 2, 0);
    contacts->addWidget(m_webLink, 2, 1);
    // The empty third column takes the spare width, so captions and values stay side by side at
    // the left.
    contacts->setColumnStretch(2, 1);
    contacts->setColumnMinimumWidth(0, 70);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(memo);
    // This stretch and the last one share the spare height equally, which keeps the contacts block
    // midway between the help text and the lower edge.
    layout->addStretch();
    layout->addWidget(bevel);
    layout->addWidget(rights);
    layout->addLayout(contacts);
    layout->addStretch();
}

QString InfoPage::mailLink() const
{
    // Both arguments are filled in one pass, so a "%1" inside the caption would stay as it is. The
    // caption "Kovrida v 1.64" gives subject="Программа Kovrida v 1.64", quotes included.
    return QStringLiteral("mailto:%1?subject=\"Программа %2\"").arg(m_mailLink->text(), m_windowCaption);
}

void InfoPage::openMail()
{
    QDesktopServices::openUrl(QUrl(mailLink()));
}

void InfoPage::openWebPage()
{
    // The label's text must be a full address with its scheme, as nothing is added to it here.
    QDesktopServices::openUrl(QUrl(m_webLink->text()));
}
