/*
 * Answers key lookups from three places together: the laid-out body of groups and days, a sorted
 * run beside it, and a tree of entries added since. A set of record numbers hides body and run
 * entries that were removed since; it does not apply to the tree. Loading replays the file's log
 * into the tree and the set, and a writer merges a long log into a new body. A change reaches the
 * tree or the set at once, but the file's log only when the update ends.
 */
#include "formats/dbf/DbfIndex.h"

#include <algorithm>
#include <stdexcept>

DbfIndex::DbfIndex(int keyLength, const QByteArray& expression, bool endsWithDate)
    : m_layout(keyLength, endsWithDate),
      m_file(keyLength, DbfIndexHeader::hash(expression.constData(), expression.size()))
{
}

DbfIndex::~DbfIndex() = default;

bool DbfIndex::load(const QString& fileName, const DbfTableState& table, bool writable)
{
    close();
    // Replay goes through the same two functions as live changes, so the log must be replayed in
    // the order it was written to give the same tree and set.
    const auto logged = [this](const Entry& entry, bool removal) {
        if (removal)
            applyRemove(entry);
        else
            applyAdd(entry);
    };
    // Reading comes first because opening takes the layout's counts to find the arrays in the
    // file. Closing on failure also drops log entries that were replayed before a later check
    // refused the file.
    if (!m_file.read(fileName, table, m_layout, logged) || !m_file.open(fileName, m_layout, writable)) {
        close();
        return false;
    }
    m_table = table;
    if (writable && prefersRebuild(m_file.logCount())) {
        // Merge the log into a new body, so that loading stays one pass over flat arrays.
        std::vector<Entry> merged;
        // The merge visits every group, so it can meet damage that reading the file did not look
        // for. The caller then gets false and builds the index from the table.
        try {
            merged = entriesInOrder();
        } catch (const DbfIndexDamaged&) {
            close();
            return false;
        }
        // The merged entries are a copy, so the old layout can be replaced while they are being
        // read.
        m_layout.layOut([&merged](const auto& add) {
            for (const Entry& entry : merged)
                add(entry);
        });
        // An empty string means the write succeeded. Writing lets go of the file, so it is opened
        // again for later updates.
        if (!writeWhole(fileName).isEmpty() || !m_file.open(fileName, m_layout, true)) {
            close();
            return false;
        }
    }
    return true;
}

void DbfIndex::build(const QString& fileName, const EntrySource& entries, const DbfTableState& table)
{
    buildInMemory(entries, table);
    QString reason = writeWhole(fileName);
    if (reason.isEmpty() && !m_file.open(fileName, m_layout, true))
        reason = QStringLiteral("файл не открывается");
    // The layout is not closed here: the entries just built go on answering lookups from memory.
    if (!reason.isEmpty())
        m_file.keepInMemory(m_layout, fileName, reason);
}

void DbfIndex::buildInMemory(const EntrySource& entries, const DbfTableState& table)
{
    close();
    m_table = table;
    m_layout.layOut(entries, table.recordCount);
}

// Drops the tree and the set, so the caller must have merged them into the layout first or those
// changes are lost. Returns the reason of a failure, empty on success.
QString DbfIndex::writeWhole(const QString& fileName)
{
    m_added.clear();
    m_removed.clear();
    return m_file.write(fileName, m_layout, m_table);
}

void DbfIndex::close()
{
    m_file.close();
    m_layout.clear();
    m_added.clear();
    m_removed.clear();
    m_table = {};
}

// ---- lookups

std::optional<DbfIndex::Hit> DbfIndex::findInBody(quint64 group, qint32 day) const
{
    std::optional<Hit> hit;
    try {
        hit = m_layout.findInGroup(group, day);
    } catch (const DbfIndexDamaged&) {
        m_file.checkMap(); // a file shortened under the map is a read error, not damage
        throw;
    }
    // A search that raised nothing may still have read a shortened map, so a hit or a miss counts
    // only after this check.
    m_file.checkMap();
    if (hit && isRemoved(hit->recordNumber))
        return std::nullopt;
    return hit;
}

// Checks the map only when damage is reported. After a walk that ends normally the caller must
// call checkMap() itself before it uses what was gathered.
template <typename Visit> void DbfIndex::walkGroup(const Group& group, Visit&& visit) const
{
    try {
        m_layout.forEachInGroup(group, visit);
    } catch (const DbfIndexDamaged&) {
        m_file.checkMap();
        throw;
    }
}

void DbfIndex::findInRunAndLog(const Entry& wanted, std::optional<Hit>& found) const
{
    const std::vector<Entry>& run = m_layout.run();
    if (!run.empty()) {
        // Both callers pass record number 0 in the wanted entry, so that the search starts at the
        // key's first entry. Removed entries are stepped over and the first live one ends the
        // loop.
        for (auto it = m_layout.lowerBound(wanted); it != run.end() && it->sameKey(wanted); ++it) {
            if (!isRemoved(it->recordNumber)) {
                if (!found || it->recordNumber < found->recordNumber)
                    found = Hit{it->recordNumber, it->value};
                break;
            }
        }
    }
    // Tree entries are not tested with isRemoved(): a record removed from the body and added again
    // is in both the set and the tree, and its tree entry is the current one.
    const auto added = m_added.lower_bound(wanted);
    if (added != m_added.end() && added->sameKey(wanted) &&
        (!found || added->recordNumber < found->recordNumber))
        found = Hit{added->recordNumber, added->value};
}

std::optional<DbfIndex::Hit> DbfIndex::find(const char* key) const
{
    const Entry wanted = entry(key, 0);
    std::optional<Hit> found;
    if (m_layout.isDated()) {
        if (const std::optional<qint32> day = m_layout.dayOf(wanted))
            found = findInBody(m_layout.groupOf(wanted), *day);
    }
    findInRunAndLog(wanted, found);
    return found;
}

std::optional<DbfIndex::Hit> DbfIndex::findDated(QByteArrayView prefix, QDate date) const
{
    // An invalid date's Julian day lies below every day of the index.
    const qint64 julianDay = date.toJulianDay();
    // The range is tested on the 64-bit day, before the narrowing to 32 bits below could turn it
    // into another day.
    if (!isDated() || prefix.size() != prefixLength() || julianDay < DbfIndexLayout::FirstDay ||
        julianDay > DbfIndexLayout::LastDay)
        return std::nullopt;
    const quint64 group = m_layout.groupOf(prefix);
    const qint32 day = qint32(julianDay);
    std::optional<Hit> found = findInBody(group, day);
    if (!m_layout.run().empty() || !m_added.empty())
        findInRunAndLog(m_layout.datedEntry(group, day, 0, 0), found);
    return found;
}

std::vector<DbfIndex::DatedValue> DbfIndex::datedValues(QByteArrayView prefix) const
{
    if (!isDated() || prefix.size() != prefixLength())
        throw std::logic_error("a dated walk over an index without dates");
    const quint64 group = m_layout.groupOf(prefix);

    // Gathered first and handed over in record order: a group's records are mostly appended by
    // date, so that this is seldom more than one pass. The group's days are written through a
    // pointer of their own, so that each one costs no more than its copy.
    std::vector<DatedValue> all;
    bool inRecordOrder = true;
    if (const Group* found = m_layout.findGroup(group)) {
        // Sized for the group's full count and cut to the entries kept after the walk, because
        // removed records are skipped.
        all.resize(found->count);
        DatedValue* const first = all.data();
        DatedValue* out = first;
        walkGroup(*found, [&](qint32 day, quint32 recordNumber, double value) {
            if (isRemoved(recordNumber))
                return;
            inRecordOrder = inRecordOrder && (out == first || recordNumber > out[-1].recordNumber);
            *out++ = {recordNumber, day, value};
        });
        all.resize(size_t(out - first));
    }
    const size_t ofGroup = all.size();
    const auto take = [&](const Entry& entry) {
        const std::optional<qint32> day = m_layout.dayOf(entry);
        all.push_back({entry.recordNumber, day.value_or(0), entry.value});
    };
    // With zeros after the group this sorts ahead of the group's entries, so both scans below
    // start at its first one and stop where the group changes.
    const Entry low{group, 0, 0, 0};
    const std::vector<Entry>& run = m_layout.run();
    for (auto it = std::lower_bound(run.begin(), run.end(), low);
         it != run.end() && m_layout.groupOf(*it) == group; ++it) {
        if (!isRemoved(it->recordNumber))
            take(*it);
    }
    for (auto it = m_added.lower_bound(low); it != m_added.end() && m_layout.groupOf(*it) == group; ++it)
        take(*it);
    m_file.checkMap();
    const auto byRecord = [](const DatedValue& a, const DatedValue& b) {
        return a.recordNumber < b.recordNumber;
    };
    // Sorts only when needed. If the group gave records 3, 8, 12 and the tree adds 15, the order
    // holds and nothing is sorted; if it adds 5, the array is sorted.
    if (!inRecordOrder || (all.size() > ofGroup && !std::is_sorted(all.begin(), all.end(), byRecord)))
        std::sort(all.begin(), all.end(), byRecord);
    return all;
}

std::vector<DbfIndex::Entry> DbfIndex::entriesInOrder() const
{
    std::vector<Entry> all;
    all.reserve(size_t(size()));
    for (const Group& group : m_layout.groups()) {
        walkGroup(group, [&](qint32 day, quint32 recordNumber, double value) {
            if (!isRemoved(recordNumber))
                all.push_back(m_layout.datedEntry(group.key, day, recordNumber, value));
        });
    }
    for (const Entry& entry : m_layout.run()) {
        if (!isRemoved(entry.recordNumber))
            all.push_back(entry);
    }
    m_file.checkMap();
    all.insert(all.end(), m_added.begin(), m_added.end());
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<quint32> DbfIndex::recordsInOrder() const
{
    std::vector<quint32> records;
    const std::vector<Entry> all = entriesInOrder();
    records.reserve(all.size());
    for (const Entry& entry : all)
        records.push_back(entry.recordNumber);
    return records;
}

qsizetype DbfIndex::size() const
{
    // Each number in the set must stand for one entry of the layout, or this count drifts. With
    // 1000 entries laid out, 3 removed and 5 added it gives 1002; a record whose value changed
    // counts once.
    return qsizetype(m_layout.entryCount() - m_removed.size() + m_added.size());
}

// ---- changes

void DbfIndex::applyAdd(const Entry& entry)
{
    // A set keeps the element it has when an equal one is inserted, so the old entry is erased
    // first to let the new value in.
    m_added.erase(entry);
    m_added.insert(entry);
}

void DbfIndex::applyRemove(const Entry& entry)
{
    // If record 7 of the body is removed, added and removed again, the last step erases it from
    // the tree while its number stays in the set, so the body's old entry remains hidden. The key
    // must be the one the record was indexed under, because the tree is searched by it.
    if (m_added.erase(entry) == 0)
        m_removed.insert(entry.recordNumber);
}

void DbfIndex::beginUpdate()
{
    // The table state passed is still the old one; endUpdate() brings the new.
    m_file.beginUpdate(m_layout, m_table);
}

void DbfIndex::add(const char* key, quint32 recordNumber, double value)
{
    const Entry added = entry(key, recordNumber, value);
    applyAdd(added);
    m_file.log(m_layout, added, false);
}

void DbfIndex::remove(const char* key, quint32 recordNumber)
{
    const Entry removed = entry(key, recordNumber);
    applyRemove(removed);
    m_file.log(m_layout, removed, true);
}

void DbfIndex::endUpdate(const DbfTableState& table)
{
    m_table = table;
    m_file.endUpdate(m_layout, table);
}

bool DbfIndex::prefersRebuild(quint64 changes) const
{
    // With 80000 entries the limit is 1024 + 10000 = 11024 changes; one more prefers a rebuild.
    // The fixed part keeps small indexes from being rewritten after a few changes.
    return changes > 1024 + quint64(size()) / 8;
}

void DbfIndex::updateMany(const std::vector<Entry>& removed, const std::vector<Entry>& added,
                          const DbfTableState& table)
{
    // Removals go first, in memory and in the log. If a record of the body were added first,
    // removing the same entry would only take it out of the tree again, and the body's old value
    // would reappear.
    for (const Entry& entry : removed) {
        applyRemove(entry);
        m_file.log(m_layout, entry, true);
    }
    for (const Entry& entry : added) {
        applyAdd(entry);
        m_file.log(m_layout, entry, false);
    }
    endUpdate(table);
}
