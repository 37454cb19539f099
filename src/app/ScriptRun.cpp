#include "app/ScriptRun.h"

#include "app/OutputTarget.h"
#include "app/ScriptOptions.h"
#include "archive/ArchiveImport.h"
#include "archive/ArchiveLocation.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceListFile.h"
#include "chart/CursList.h"
#include "chart/RateHistory.h"
#include "chart/RateSeriesWriter.h"
#include "formats/registry/Registry.h"
#include "system/clock/Clock.h"
#include "system/wholefile/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {

QString codeOf(CatalogueIndex index)
{
    return QString::fromLatin1(valutaInfo(index).CharCode);
}

QString shownDate(QDate date)
{
    // Messages show dates this way, while the result lines of rates() carry ISO dates.
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

void writeOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The bank sets a day's rates on the working day before it: nothing later than tomorrow exists.
QString notYetSetMessage(QDate date)
{
    return QStringLiteral("курсов на %1 ещё нет: Банк России устанавливает курсы не раньше чем накануне")
        .arg(shownDate(date));
}

} // namespace

int ScriptRun::run(int argc, char** argv, const QStringList& arguments)
{
    // No window is made, so no display is needed: a core application serves the downloads.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kovrida"));
    // The currencies and switch dates of the service's list that the window knows, a script knows too.
    ServiceListFile::applyAtStart(ServiceListFile::defaultFileName());
    ScriptOptions options;
    if (!options.parse(arguments)) {
        report(options.errorString() + QStringLiteral(" (kovrida --help — справка)"));
        return ScriptOptions::BadArguments;
    }
    if (options.request() == ScriptOptions::Request::Help) {
        writeOut(options.helpText().toLocal8Bit());
        return ScriptOptions::Done;
    }
    ScriptRun script(options);
    switch (options.request()) {
    case ScriptOptions::Request::Rate:
        return script.rates();
    case ScriptOptions::Request::History:
        return script.history();
    default:
        return script.import();
    }
}

// No credentials dialog in a script: a proxy that asks for them fails the download.
ScriptRun::ScriptRun(const ScriptOptions& options)
    : m_options(options), m_client([](ServiceClient::Credentials&) { return false; }),
      m_lookup(m_archive, m_client), m_currencyList(m_client)
{
    // As in the window: the first request of a day for a single currency renews the service's
    // list first, so that a currency the service no longer quotes is named so from the first run.
    m_currencyList.load(ServiceListFile::defaultFileName());
    m_lookup.setBeforeFirstRequest([this] { return m_currencyList.refreshIfStale(Clock::today()); });
    const QString folder = ArchiveLocation::folder(QCoreApplication::applicationDirPath());
    // --offline never writes, so it never contends for the lock. Otherwise the archive is taken
    // for writing when it is free; when another copy holds it, it is read without the lock.
    if (options.offline()) {
        // A missing archive holds no rates, which each answer says; one that cannot be read says why.
        if (!m_archive.openForReading(folder) && QFileInfo::exists(folder + u'/' + ArchiveTable::FileName))
            report(m_archive.errorString());
        return;
    }
    if (m_archive.open(folder))
        return;
    m_openError = m_archive.errorString();
    m_archiveBusy = m_archive.openForReading(folder);
    if (!m_archiveBusy && options.request() != ScriptOptions::Request::Import)
        report(m_openError);
}

QStringList ScriptRun::keptFiles() const
{
    const QString folder = ArchiveLocation::folder(QCoreApplication::applicationDirPath());
    return {QDir(folder).filePath(ArchiveTable::FileName), QDir(folder).filePath(ArchiveTable::IndexName),
            Registry::defaultFileName(), ServiceListFile::defaultFileName()};
}

bool ScriptRun::online() const
{
    return !m_options.offline() && !m_archiveBusy;
}

QString ScriptRun::busyMessage()
{
    return QStringLiteral("архив курсов записывает другая копия программы; без неё сервис не "
                          "спрашивается (--offline — только архив)");
}

void ScriptRun::report(const QString& message)
{
    std::fprintf(stderr, "kovrida: %s\n", message.toLocal8Bit().constData());
}

int ScriptRun::rates()
{
    const QDate today = Clock::today();
    const QDate asked = m_options.date().isValid() ? m_options.date() : today;
    if (asked > today.addDays(1)) {
        report(notYetSetMessage(asked));
        return ScriptOptions::NoRate;
    }
    int exitCode = ScriptOptions::Done;
    // The day's daily document first: it answers every currency it quotes with one request.
    const RateLookup::Round round(m_lookup);
    const QList<CatalogueIndex>& currencies = m_options.currencies();
    // Within the round a lookup fails only when the archive cannot be read, which ends the run.
    if (online()) {
        const LookupResult taken = m_lookup.TakeDaily(asked, currencies);
        if (!taken.isOk()) {
            report(taken.message());
            return ScriptOptions::NoRate;
        }
    }
    for (const CatalogueIndex index : currencies) {
        QDate date = asked;
        double rate = 0;
        const LookupResult looked = m_lookup.GetCurs(online(), index, rate, date);
        if (!looked.isOk()) {
            report(looked.message());
            return ScriptOptions::NoRate;
        }
        const bool found = looked.found() && rate > 0;
        // A notice that is why no rate came is told with the missing rate below.
        for (const QString& notice : m_lookup.takeNotices()) {
            if (found || notice != m_lookup.roundReason())
                report(notice);
        }
        // Before the bank publishes tomorrow's rates, the service answers with today's: they are
        // not tomorrow's rate.
        if (found && asked > today && date < asked) {
            report(QStringLiteral("курс %1 на %2 ещё не опубликован (последний — на %3)")
                       .arg(codeOf(index), shownDate(asked), shownDate(date)));
            exitCode = exitCode == ScriptOptions::Done ? ScriptOptions::NoRate : exitCode;
            continue;
        }
        if (found) {
            writeOut(QStringLiteral("%1 %2 %3\n")
                         .arg(codeOf(index), RateSeriesWriter::rateText(rate), date.toString(Qt::ISODate))
                         .toUtf8());
            continue;
        }
        if (m_archiveBusy && !m_options.offline()) {
            report(QStringLiteral("нет курса %1 на %2 в архиве: %3")
                       .arg(codeOf(index), shownDate(asked), busyMessage()));
            exitCode = ScriptOptions::ArchiveBusy;
            continue;
        }
        const LookupResult gone = m_lookup.archiveRates().notQuotedOn(index, asked);
        if (!gone.isOk()) {
            report(gone.message());
            return ScriptOptions::NoRate;
        }
        if (gone.found()) {
            report(QStringLiteral("нет курса %1 на %2: сервис больше не котирует эту валюту")
                       .arg(codeOf(index), shownDate(asked)));
            if (exitCode == ScriptOptions::Done)
                exitCode = ScriptOptions::NoRate;
            continue;
        }
        // The first failure of the run says why; later requests may only have been held back.
        const QString reason =
            m_lookup.roundReason().isEmpty() ? m_client.errorString() : m_lookup.roundReason();
        report(QStringLiteral("нет курса %1 на %2%3")
                   .arg(codeOf(index), shownDate(asked),
                        reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        if (exitCode == ScriptOptions::Done)
            exitCode = ScriptOptions::NoRate;
    }
    return exitCode;
}

int ScriptRun::history()
{
    const CatalogueIndex index = m_options.currencies().constFirst();
    if (m_options.to() > Clock::today().addDays(1)) {
        report(notYetSetMessage(m_options.to()));
        return ScriptOptions::NoRate;
    }
    // A file that must not be written is refused before the service is asked.
    OutputTarget target;
    if (!m_options.output().isEmpty() && !target.check(m_options.output(), keptFiles())) {
        report(QStringLiteral("вывод не записан в «%1»: %2")
                   .arg(QDir::toNativeSeparators(m_options.output()), target.errorString()));
        return ScriptOptions::BadArguments;
    }
    RateHistory gathering(m_lookup, m_client);
    TCursList list;
    const LookupResult gathered =
        gathering.gatherSeries(index, m_options.from(), m_options.to(), list, online());
    if (!gathered.isOk()) {
        report(gathered.message());
        return ScriptOptions::NoRate;
    }
    for (const QString& notice : m_lookup.takeNotices())
        report(notice);
    if (online() && !m_client.errorString().isEmpty()) {
        report(QStringLiteral("курсы %1 за %2–%3 не получены: %4")
                   .arg(codeOf(index), shownDate(m_options.from()), shownDate(m_options.to()),
                        m_client.errorString()));
        return ScriptOptions::NoRate;
    }

    // Quotations published within the period only: for a day without one of its own the service
    // answers with the last one before it (a Sunday's is Saturday's, tomorrow's is today's until
    // the bank sets it), which is not of the period.
    QList<RateSeriesWriter::Quotation> series;
    for (qsizetype position = 0; position < list.Count(); ++position) {
        const TCursRecord& record = list.Items(position);
        if (record.Rate[0] > 0 && record.RateDate >= m_options.from() && record.RateDate <= m_options.to())
            series.append({record.RateDate, record.Rate[0]});
    }
    std::sort(series.begin(), series.end(),
              [](const RateSeriesWriter::Quotation& a, const RateSeriesWriter::Quotation& b) {
                  return a.date < b.date;
              });
    const bool busy = m_archiveBusy && !m_options.offline();
    if (series.isEmpty()) {
        report(QStringLiteral("нет курсов %1 за %2–%3%4")
                   .arg(codeOf(index), shownDate(m_options.from()), shownDate(m_options.to()),
                        busy ? QStringLiteral(": ") + busyMessage() : QString()));
        return busy ? ScriptOptions::ArchiveBusy : ScriptOptions::NoRate;
    }

    const QByteArray text = RateSeriesWriter::render(m_options.format(), codeOf(index), series);
    if (m_options.output().isEmpty())
        writeOut(text);
    else if (!writeFile(target, text))
        return ScriptOptions::BadArguments;
    // Days the archive lacked could not be asked of the service: the series may have gaps.
    if (m_archiveBusy && !m_options.offline() && !gathering.missingDays().isEmpty()) {
        report(QStringLiteral("выведены только курсы из архива: ") + busyMessage());
        return ScriptOptions::ArchiveBusy;
    }
    return ScriptOptions::Done;
}

bool ScriptRun::writeFile(const OutputTarget& target, const QByteArray& text)
{
    WholeFile file(target.fileName());
    const bool opened = file.open();
    QString error = file.errorString();
    // The name was checked before the download; what stands there now is checked once more.
    if (opened && !target.unchanged())
        error = QStringLiteral("файл подменён во время работы");
    else if (opened && file.write(text) == text.size() && file.commit())
        return true;
    else
        error = file.errorString();
    file.cancel();
    report(QStringLiteral("вывод не записан в «%1»: %2")
               .arg(QDir::toNativeSeparators(m_options.output()), error));
    return false;
}

int ScriptRun::import()
{
    const CatalogueIndex index = m_options.currencies().constFirst();
    const QString shownFile = QDir::toNativeSeparators(m_options.importFile());
    if (m_archiveBusy) {
        report(QStringLiteral("курсы из «%1» не записаны: архив курсов записывает другая копия программы")
                   .arg(shownFile));
        return ScriptOptions::ArchiveBusy;
    }
    ArchiveImport import;
    if (!import.read(m_options.importFile()) || !import.checkCurrency(index)) {
        report(import.errorString());
        return ScriptOptions::BadArguments;
    }
    if (!m_archive.isWritable()) {
        report(QStringLiteral("курсы из «%1» не записаны: %2").arg(shownFile, m_openError));
        return ScriptOptions::NoRate;
    }
    if (!import.compare(m_archive, index) || !import.apply(m_archive, index, m_options.replace())) {
        report(QStringLiteral("курсы из «%1» не записаны: %2").arg(shownFile, import.errorString()));
        return ScriptOptions::NoRate;
    }
    int exitCode = ScriptOptions::Done;
    if (!import.badLines().isEmpty()) {
        QStringList numbers;
        for (const int line : import.badLines())
            numbers.append(QString::number(line));
        report(QStringLiteral("в «%1» не прочитаны строки %2: в них нет даты и курса")
                   .arg(shownFile, numbers.join(QLatin1String(", "))));
        exitCode = ScriptOptions::NoRate;
    }
    if (import.differingCount() > 0 && !m_options.replace()) {
        report(
            QStringLiteral("курсов в архиве, которые отличаются от курсов «%1»: %2; они оставлены как были "
                           "(--replace — заменить)")
                .arg(shownFile)
                .arg(import.differingCount()));
        exitCode = ScriptOptions::NoRate;
    }
    return exitCode;
}
