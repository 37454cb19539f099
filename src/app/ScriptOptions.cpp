/*
 * Turns the arguments of a script run into one checked request with its currencies, dates, format
 * and file names. parse() builds the help text, lets Qt's parser split the arguments, settles
 * which single request is meant and hands over to parseRate(), parseHistory() or parseImport().
 * Those refuse options of other requests and fill the fields through readCodes() and readDate().
 * Every refusal goes through fail(), which stores the message and returns false, so the first
 * problem found ends the parsing. The getters describe a valid request only after parse() returned
 * true.
 */
#include "app/ScriptOptions.h"

#include "catalogue/Catalogue.h"
#include "system/clock/Clock.h"

#include <QCommandLineParser>
#include <algorithm>

namespace {

// The parser says what is wrong in English only; its texts name the argument between quotes.
QString parseErrorText(const QCommandLineParser& parser)
{
    // Unknown options are asked for by name and not taken from the error text; only the first is
    // reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("неизвестный ключ «--%1»").arg(unknown.constFirst());
    const QString text = parser.errorText();
    // From the first quote to the last, so an argument that itself contains a quote stays whole:
    // "Missing value after '--rate'." gives --rate.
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
    // Reached when the wording is neither of the two known ones nor Cyrillic, so that no English
    // text is shown.
    return QStringLiteral("аргументы не разобраны");
}

// These numbers repeat ScriptOptions::ExitCode and have to change together with it.
const char* const ExitStatusHelp = "\nКоды завершения:\n"
                                   "  0  готово\n"
                                   "  1  архив курсов записывает другая копия программы\n"
                                   "  2  неверные аргументы, файл --output или --import не годится\n"
                                   "  3  курса нет (нет в архиве, не получен от сервиса, ещё не "
                                   "установлен);\n"
                                   "     для --import: не все курсы файла записаны в архив\n";

// The options that take a value, each named once here for the parser and the messages.
const QStringList ValueOptions{
    QStringLiteral("rate"),   QStringLiteral("date"),   QStringLiteral("history"),
    QStringLiteral("from"),   QStringLiteral("to"),     QStringLiteral("format"),
    QStringLiteral("output"), QStringLiteral("import"), QStringLiteral("currency"),
};

} // namespace

bool ScriptOptions::isScriptRun(const QStringList& arguments)
{
    // One argument with two dashes anywhere is enough. A single-dash "-rate" does not make a
    // script run by itself, though parse() accepts that spelling once the run is one.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")))
            return true;
    }
    return false;
}

QDate ScriptOptions::dateFromText(const QString& text)
{
    if (text.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0)
        return Clock::today();
    if (text.compare(QLatin1String("tomorrow"), Qt::CaseInsensitive) == 0)
        return Clock::today().addDays(1);
    // fromString() gives a null date for text of another shape and for impossible days:
    // "2024-03-05" fails here and is read by the second pattern, while "31.02.2024" fails both and
    // comes back null.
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
    // Order and repeats are kept: "usd, EUR,usd" adds three entries when both codes are known.
    // Blanks around a code are dropped.
    for (const QString& code : list.split(u',')) {
        const std::optional<CatalogueIndex> index = valutaIndexOfCode(code.trimmed());
        // The rouble is in the catalogue but is refused here with the same message as an unknown
        // code.
        if (!index || *index == RoubleIndex)
            return fail(QStringLiteral("неизвестный код валюты «%1»").arg(code.trimmed()));
        // Appends to what is there, so parse() has to empty the list first; codes before a bad one
        // stay in it after a failure.
        m_currencies.append(*index);
    }
    return true;
}

bool ScriptOptions::readDate(const QString& option, const QString& text, QDate& date)
{
    // The caller's date is overwritten even when the text is bad and then holds a null date. The
    // option is passed without its dashes, which the message adds.
    date = dateFromText(text);
    if (!date.isValid())
        return fail(
            QStringLiteral("неверная дата «%1» в --%2 (нужна ДД.ММ.ГГГГ, ГГГГ-ММ-ДД, today или tomorrow)")
                .arg(text, option));
    return true;
}

bool ScriptOptions::refuseOthers(const QCommandLineParser& parser, const QStringList& others,
                                 const QString& request)
{
    // The first option of the list that is set is the one named in the message, whatever its place
    // among the arguments.
    for (const QString& option : others) {
        if (parser.isSet(option))
            return fail(QStringLiteral("ключ --%1 не относится к --%2").arg(option, request));
    }
    return true;
}

bool ScriptOptions::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Makes "-rate USD" mean the same as "--rate USD"; by default Qt would read it as the short
    // options r, a, t and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({
        {QStringLiteral("rate"), QStringLiteral("Курсы валют на дату, по строке на валюту."),
         QStringLiteral("КОД[,КОД…]")},
        {QStringLiteral("date"),
         QStringLiteral("Дата для --rate (по умолчанию сегодня; today, tomorrow — сегодня, завтра)."),
         QStringLiteral("ДАТА")},
        {QStringLiteral("history"), QStringLiteral("Курсы одной валюты за период."), QStringLiteral("КОД")},
        {QStringLiteral("from"), QStringLiteral("Начало периода для --history."), QStringLiteral("ДАТА")},
        {QStringLiteral("to"), QStringLiteral("Конец периода для --history."), QStringLiteral("ДАТА")},
        {QStringLiteral("format"),
         QStringLiteral("Вид --history: csv (по умолчанию), json, ledger или beancount."),
         QStringLiteral("ВИД")},
        {QStringLiteral("output"),
         QStringLiteral("Записать --history в файл, а не на стандартный вывод (- — стандартный вывод)."),
         QStringLiteral("ФАЙЛ")},
        {QStringLiteral("offline"), QStringLiteral("Только архив, без обращения к сервису.")},
        {QStringLiteral("import"),
         QStringLiteral("Записать в архив курсы из файла CSV (как «Импорт…» на странице архива)."),
         QStringLiteral("ФАЙЛ")},
        {QStringLiteral("currency"), QStringLiteral("Валюта курсов файла для --import."),
         QStringLiteral("КОД")},
        {QStringLiteral("replace"),
         QStringLiteral("Для --import: заменять курсы архива, которые отличаются от курсов файла.")},
        {QStringLiteral("help"), QStringLiteral("Эта справка.")},
    });
    // The option table of the parser, under a usage of our own: the parser's names the program by
    // the path it was started with and adds English headings.
    const QString table = parser.helpText();
    // Built before the arguments are examined, so helpText() is filled even when parse() fails.
    // The table is cut from the line of --rate, which must therefore stay the first option added:
    // one placed before it would vanish from the help. trimmed() also takes off that line's
    // indent, and the two blanks are put back in front.
    m_helpText = QStringLiteral("Официальные курсы Банка России для сценариев.\n\n"
                                "Использование:\n"
                                "  kovrida --rate КОД[,КОД…] [--date ДАТА] [--offline]\n"
                                "  kovrida --history КОД --from ДАТА --to ДАТА "
                                "[--format csv|json|ledger|beancount] [--output ФАЙЛ] [--offline]\n"
                                "  kovrida --import ФАЙЛ --currency КОД [--replace]\n\n"
                                "Ключи:\n") +
                 table.mid(table.indexOf(QLatin1String("  --rate"))).trimmed().prepend(QLatin1String("  ")) +
                 QStringLiteral("\n\nДаты: ДД.ММ.ГГГГ или ГГГГ-ММ-ДД, а также today и tomorrow. Коды валют — "
                                "буквенные коды ISO 4217 (USD, EUR…), в любом регистре.\n") +
                 QString::fromUtf8(ExitStatusHelp);
    m_errorString.clear();
    m_currencies.clear();

    // Qt's parser takes the first entry for the program name and skips it, so one is put before
    // the arguments. parse() is used and not process(), which would print its own message and end
    // the program on an error.
    if (!parser.parse(QStringList{QStringLiteral("kovrida")} + arguments))
        return fail(parseErrorText(parser));
    // No request takes bare arguments. In "--rate USD EUR" the EUR is left over and refused;
    // several codes are joined by commas.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().constFirst()));
    // Help comes before the checks on requests, so "--help --rate USD" prints the help, but an
    // unknown option or a leftover argument has already been refused above.
    if (parser.isSet(QStringLiteral("help"))) {
        m_request = Request::Help;
        return true;
    }
    const int requests = int(parser.isSet(QStringLiteral("rate"))) +
                         int(parser.isSet(QStringLiteral("history"))) +
                         int(parser.isSet(QStringLiteral("import")));
    // Neither none nor two will do: "--rate USD --import f.csv" counts 2 and is refused.
    if (requests != 1)
        return fail(QStringLiteral("нужен один из ключей --rate, --history и --import"));
    for (const QString& option : ValueOptions) {
        // value() would quietly return the last one, so "--rate USD --rate EUR" would answer for
        // EUR alone. Switches without a value may be repeated.
        if (parser.values(option).size() > 1)
            return fail(QStringLiteral("ключ --%1 указан дважды").arg(option));
    }
    m_offline = parser.isSet(QStringLiteral("offline"));
    m_replace = parser.isSet(QStringLiteral("replace"));
    // Set back because these stay untouched when their option is absent, and a second parse() on
    // the same object must not see the values of the first.
    m_date = {};
    m_output.clear();
    m_importFile.clear();
    if (parser.isSet(QStringLiteral("rate")))
        return parseRate(parser);
    if (parser.isSet(QStringLiteral("history")))
        return parseHistory(parser);
    return parseImport(parser);
}

bool ScriptOptions::parseRate(const QCommandLineParser& parser)
{
    m_request = Request::Rate;
    // --offline is missing from the list because it applies to this request as well.
    if (!refuseOthers(parser, {"from", "to", "format", "output", "currency", "replace"},
                      QStringLiteral("rate")))
        return false;
    // Without --date the date stays null, which the script run takes as today. The codes are read
    // first, so a bad code is reported before a bad date.
    return readCodes(parser.value(QStringLiteral("rate"))) &&
           (!parser.isSet(QStringLiteral("date")) ||
            readDate(QStringLiteral("date"), parser.value(QStringLiteral("date")), m_date));
}

bool ScriptOptions::parseHistory(const QCommandLineParser& parser)
{
    m_request = Request::History;
    // Refused apart from the other options because its message can name the two options to use
    // instead.
    if (parser.isSet(QStringLiteral("date")))
        return fail(QStringLiteral("ключ --date относится к --rate; для --history нужны --from и --to"));
    if (!refuseOthers(parser, {"currency", "replace"}, QStringLiteral("history")))
        return false;
    if (!parser.isSet(QStringLiteral("from")) || !parser.isSet(QStringLiteral("to")))
        return fail(QStringLiteral("для --history нужны --from и --to"));
    // Checked before readCodes(), which would accept several; the script run uses just the first
    // entry of the list.
    if (parser.value(QStringLiteral("history")).contains(u','))
        return fail(QStringLiteral("--history принимает одну валюту"));
    if (!readCodes(parser.value(QStringLiteral("history"))) ||
        !readDate(QStringLiteral("from"), parser.value(QStringLiteral("from")), m_from) ||
        !readDate(QStringLiteral("to"), parser.value(QStringLiteral("to")), m_to))
        return false;
    // Equal dates pass and make a period of one day.
    if (m_to < m_from)
        return fail(QStringLiteral("конец периода раньше его начала"));
    // The default is set first, and formatNamed() is asked only when --format is given. An empty
    // --format value is therefore passed to it too and not taken for csv.
    m_format = RateSeriesWriter::Format::Csv;
    const QString format = parser.value(QStringLiteral("format"));
    if (parser.isSet(QStringLiteral("format")) && !RateSeriesWriter::formatNamed(format, m_format))
        return fail(QStringLiteral("неизвестный вид «%1» (csv, json, ledger или beancount)").arg(format));
    if (parser.isSet(QStringLiteral("output"))) {
        m_output = parser.value(QStringLiteral("output"));
        // An empty m_output already stands for standard output, so an empty name from the user is
        // refused and not mistaken for it; "-" is then turned into that empty value.
        if (m_output.isEmpty())
            return fail(QStringLiteral("пустое имя файла в --output (- — стандартный вывод)"));
        if (m_output == QLatin1String("-"))
            m_output.clear();
    }
    return true;
}

bool ScriptOptions::parseImport(const QCommandLineParser& parser)
{
    m_request = Request::Import;
    // --offline is refused here too, unlike in the other two requests.
    if (!refuseOthers(parser, {"date", "from", "to", "format", "output", "offline"},
                      QStringLiteral("import")))
        return false;
    if (!parser.isSet(QStringLiteral("currency")))
        return fail(QStringLiteral("для --import нужна --currency: валюта курсов файла"));
    // One file holds the rates of one currency, so a list of codes is turned away before
    // readCodes() could accept it.
    if (parser.value(QStringLiteral("currency")).contains(u','))
        return fail(QStringLiteral("--currency принимает одну валюту"));
    m_importFile = parser.value(QStringLiteral("import"));
    // Only the name is checked here; the file itself is opened later, by the script run.
    if (m_importFile.isEmpty())
        return fail(QStringLiteral("пустое имя файла в --import"));
    return readCodes(parser.value(QStringLiteral("currency")));
}
