#include "app/ScriptOptions.h"

#include "catalogue/Catalogue.h"

#include <QCommandLineParser>
#include <algorithm>

namespace {

// The parser says what is wrong in English only; its texts name the argument between quotes.
QString parseErrorText(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("неизвестный ключ «--%1»").arg(unknown.constFirst());
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf(u'\'');
    const qsizetype close = text.lastIndexOf(u'\'');
    const QString argument = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
    if (text.startsWith(QLatin1String("Missing value after ")))
        return QStringLiteral("после ключа «%1» нужно значение").arg(argument);
    if (text.startsWith(QLatin1String("Unexpected value after ")))
        return QStringLiteral("ключ «%1» не принимает значения").arg(argument);
    // Qt's own words already in Russian, where its translations are loaded.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
        return text;
    return QStringLiteral("аргументы не разобраны");
}

const char* const ExitStatusHelp = "\nКоды завершения:\n"
                                   "  0  готово\n"
                                   "  1  архив курсов записывает другая копия программы\n"
                                   "  2  неверные аргументы\n"
                                   "  3  курса нет (нет в архиве, не получен от сервиса)\n";

} // namespace

bool ScriptOptions::isScriptRun(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")))
            return true;
    }
    return false;
}

QDate ScriptOptions::dateFromText(const QString& text)
{
    const QDate russian = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return russian.isValid() ? russian : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

bool ScriptOptions::fail(const QString& message)
{
    m_errorString = message;
    return false;
}

bool ScriptOptions::readCodes(const QString& list)
{
    for (const QString& code : list.split(u',')) {
        const int index = valutaIndexOfCode(code.trimmed());
        if (index <= RoubleIndex)
            return fail(QStringLiteral("неизвестный код валюты «%1»").arg(code.trimmed()));
        m_currencies.append(index);
    }
    return true;
}

bool ScriptOptions::readDate(const QString& option, const QString& text, QDate& date)
{
    date = dateFromText(text);
    if (!date.isValid())
        return fail(
            QStringLiteral("неверная дата «%1» в --%2 (нужна ДД.ММ.ГГГГ или ГГГГ-ММ-ДД)").arg(text, option));
    return true;
}

bool ScriptOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Курсы валют на дату, по строке на валюту."),
                                  QStringLiteral("КОД[,КОД…]"));
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("Дата для --rate (по умолчанию сегодня)."),
                                  QStringLiteral("ДАТА"));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("Курсы одной валюты за период."), QStringLiteral("КОД"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("Начало периода для --history."),
                                  QStringLiteral("ДАТА"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Конец периода для --history."),
                                QStringLiteral("ДАТА"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Вид --history: csv (по умолчанию), json или ledger."),
                                    QStringLiteral("ВИД"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Записать --history в файл, а не на стандартный вывод."),
                                    QStringLiteral("ФАЙЛ"));
    const QCommandLineOption offline(QStringLiteral("offline"),
                                     QStringLiteral("Только архив, без обращения к сервису."));
    const QCommandLineOption help(QStringLiteral("help"), QStringLiteral("Эта справка."));
    parser.addOptions({rate, date, history, from, to, format, output, offline, help});
    // The option table of the parser, under a usage of our own: the parser's names the program by
    // the path it was started with and adds English headings.
    const QString table = parser.helpText();
    m_helpText = QStringLiteral("Официальные курсы Банка России для сценариев.\n\n"
                                "Использование:\n"
                                "  kovrida --rate КОД[,КОД…] [--date ДАТА] [--offline]\n"
                                "  kovrida --history КОД --from ДАТА --to ДАТА [--format csv|json|ledger] "
                                "[--output ФАЙЛ] [--offline]\n\n"
                                "Ключи:\n") +
                 table.mid(table.indexOf(QLatin1String("  --rate"))).trimmed().prepend(QLatin1String("  ")) +
                 QStringLiteral("\n\nДаты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД. Коды валют — буквенные коды ISO 4217 "
                                "(USD, EUR…), в любом регистре.\n") +
                 QString::fromUtf8(ExitStatusHelp);
    m_errorString.clear();
    m_currencies.clear();

    if (!parser.parse(QStringList{QStringLiteral("kovrida")} + arguments))
        return fail(parseErrorText(parser));
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help)) {
        m_request = Request::Help;
        return true;
    }
    if (parser.isSet(rate) == parser.isSet(history))
        return fail(QStringLiteral("нужен один из ключей --rate и --history"));
    for (const QCommandLineOption* option : {&rate, &date, &history, &from, &to, &format, &output}) {
        if (parser.values(*option).size() > 1)
            return fail(QStringLiteral("ключ --%1 указан дважды").arg(option->names().constFirst()));
    }
    m_offline = parser.isSet(offline);

    if (parser.isSet(rate)) {
        m_request = Request::Rate;
        for (const QCommandLineOption* option : {&from, &to, &format, &output}) {
            if (parser.isSet(*option))
                return fail(
                    QStringLiteral("ключ --%1 относится к --history").arg(option->names().constFirst()));
        }
        m_date = {};
        return readCodes(parser.value(rate)) &&
               (!parser.isSet(date) || readDate(QStringLiteral("date"), parser.value(date), m_date));
    }

    m_request = Request::History;
    if (parser.isSet(date))
        return fail(QStringLiteral("ключ --date относится к --rate; для --history нужны --from и --to"));
    if (!parser.isSet(from) || !parser.isSet(to))
        return fail(QStringLiteral("для --history нужны --from и --to"));
    if (parser.value(history).contains(u','))
        return fail(QStringLiteral("--history принимает одну валюту"));
    if (!readCodes(parser.value(history)) || !readDate(QStringLiteral("from"), parser.value(from), m_from) ||
        !readDate(QStringLiteral("to"), parser.value(to), m_to))
        return false;
    if (m_to < m_from)
        return fail(QStringLiteral("конец периода раньше его начала"));
    m_format = RateSeriesWriter::Format::Csv;
    if (parser.isSet(format) && !RateSeriesWriter::formatNamed(parser.value(format), m_format))
        return fail(QStringLiteral("неизвестный вид «%1» (csv, json или ledger)").arg(parser.value(format)));
    m_output = parser.value(output);
    return true;
}
