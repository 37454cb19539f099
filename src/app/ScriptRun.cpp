#include "app/ScriptRun.h"

#include "app/ScriptOptions.h"
#include "archive/ArchiveLocation.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceListFile.h"
#include "chart/CursList.h"
#include "chart/RateHistory.h"
#include "chart/RateSeriesWriter.h"
#include "system/clock/Clock.h"
#include "system/wholefile/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

QString codeOf(int index)
{
    return QString::fromLatin1(valutaInfo(index).CharCode);
}

QString shownDate(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

void writeOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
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
    try {
        return options.request() == ScriptOptions::Request::Rate ? script.rates() : script.history();
    } catch (const std::exception& error) {
        report(QString::fromUtf8(error.what()));
        return ScriptOptions::NoRate;
    }
}

// No credentials dialog in a script: a proxy that asks for them fails the download.
ScriptRun::ScriptRun(const ScriptOptions& options)
    : m_options(options), m_client([](ServiceClient::Credentials&) { return false; }),
      m_lookup(m_archive, m_client)
{
    const QString folder = ArchiveLocation::folder(QCoreApplication::applicationDirPath());
    // --offline never writes, so it never contends for the lock. Otherwise the archive is taken
    // for writing when it is free; when another copy holds it, it is read without the lock.
    if (options.offline()) {
        if (!m_archive.openForReading(folder))
            report(m_archive.errorString());
        return;
    }
    if (m_archive.open(folder))
        return;
    const QString writeError = m_archive.errorString();
    m_archiveBusy = m_archive.openForReading(folder);
    if (!m_archiveBusy)
        report(writeError);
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
    const QDate asked = m_options.date().isValid() ? m_options.date() : Clock::today();
    int exitCode = ScriptOptions::Done;
    for (const int index : m_options.currencies()) {
        QDate date = asked;
        double rate = 0;
        if (m_lookup.GetCurs(online(), index, rate, date) && rate > 0) {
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
        const QString reason = m_client.errorString();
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
    const int index = m_options.currencies().constFirst();
    RateHistory gathering(m_lookup, m_client);
    TCursList list;
    gathering.gatherSeries(index, m_options.from(), m_options.to(), list, online());
    if (online() && !m_client.errorString().isEmpty()) {
        report(QStringLiteral("курсы %1 за %2–%3 не получены: %4")
                   .arg(codeOf(index), shownDate(m_options.from()), shownDate(m_options.to()),
                        m_client.errorString()));
        return ScriptOptions::NoRate;
    }

    QList<RateSeriesWriter::Quotation> series;
    for (qsizetype position = 0; position < list.Count(); ++position) {
        const TCursRecord& record = list.Items(position);
        if (record.Rate[0] > 0)
            series.append({record.RateDate, record.Rate[0]});
    }
    std::sort(series.begin(), series.end(),
              [](const RateSeriesWriter::Quotation& a, const RateSeriesWriter::Quotation& b) {
                  return a.date < b.date;
              });
    if (series.isEmpty()) {
        report(QStringLiteral("нет курсов %1 за %2–%3")
                   .arg(codeOf(index), shownDate(m_options.from()), shownDate(m_options.to())));
        return m_archiveBusy && !m_options.offline() ? ScriptOptions::ArchiveBusy : ScriptOptions::NoRate;
    }

    const QByteArray text = RateSeriesWriter::render(m_options.format(), codeOf(index), series);
    if (m_options.output().isEmpty()) {
        writeOut(text);
    } else {
        WholeFile file(m_options.output());
        if (!file.open() || file.write(text) != text.size() || !file.commit()) {
            report(QStringLiteral("не удалось записать файл «%1»: %2")
                       .arg(QDir::toNativeSeparators(m_options.output()), file.errorString()));
            return ScriptOptions::BadArguments;
        }
    }
    // Days the archive lacked could not be asked of the service: the series may have gaps.
    if (m_archiveBusy && !m_options.offline() && !gathering.missingDays().isEmpty()) {
        report(QStringLiteral("выведены только курсы из архива: ") + busyMessage());
        return ScriptOptions::ArchiveBusy;
    }
    return ScriptOptions::Done;
}
