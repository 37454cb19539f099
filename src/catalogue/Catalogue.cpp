#include "catalogue/Catalogue.h"

#include "catalogue/ServiceQuoting.h"

#include <QByteArray>
#include <QSet>
#include <utility>
#include <vector>

namespace {

// Rows 1..122 stand alphabetically by name, grouped by initial letter; the rows after them were
// added later and find their letter group by name.
constexpr std::array<TValutaInfo, BuiltInValutaCount> rows{{
    {810, 810, "Рубль", false, "", "RUB"},
    {36, 1010, "Австралийский доллар", false, "", "AUD"},
    {31, 1020, "Азербайджанский манат", true, "", "AZM"},
    {8, 1025, "Албанский лек", true, "", "ALL"},
    {12, 1030, "Алжирский динар", true, "", "DZD"},
    {826, 1035, "Английский фунт", false, "", "GBP"},
    {1, 1040, "Ангольская кванза", true, "", "AOA"},
    {32, 1055, "Аргентинский песо", true, "", "ARS"},
    {51, 1060, "Армянский драм", true, "", "AMD"},
    {4, 1065, "Афганский афгани", true, "", "AFA"},
    {48, 1080, "Бахрейнский динар", true, "", "BHD"},
    {974, 1090, "Белорусский рубль", false, "", "BYR"},
    {100, 1100, "Болгарский лев", true, "", "BGL"},
    {68, 1105, "Боливийский боливиано", true, "", "BOB"},
    {72, 1110, "Ботсванский пул", true, "", "BWP"},
    {96, 1111, "Брунейский доллар", true, "", "BND"},
    {76, 1115, "Бразильский реал", true, "", "BRE"},
    {108, 1120, "Бурундийский франк", true, "", "BIF"},
    {348, 1135, "Венгерский форинт", true, "", "HUF"},
    {862, 1140, "Венесуэльский боливар", true, "", "VEB"},
    {410, 1815, "Вон Республики Корея", true, "", "KRW"},
    {408, 1145, "Вона КНДР", true, "", "KPW"},
    {704, 1150, "Вьетнамский донг", true, "", "VND"},
    {270, 1160, "Гамбийский даласи", true, "", "GMD"},
    {288, 1165, "Ганский седи", true, "", "GHC"},
    {324, 1175, "Гвинейский франк", true, "", "GNF"},
    {344, 1200, "Гонконгский доллар", true, "", "HKD"},
    {268, 1210, "Грузинский лари", true, "", "GEK"},
    {208, 1215, "Датская крона", false, "", "DKK"},
    {784, 1230, "Дирхам ОАЭ", true, "", "AED"},
    {716, 1233, "Доллар Зимбабве", true, "", "ZWD"},
    {840, 1235, "Доллар США", false, "", "USD"},
    {978, 1239, "Евро", false, "", "EUR"},
    {818, 1240, "Египетский фунт", true, "", "EGP"},
    {894, 1250, "Замбийская квача", true, "", "ZMK"},
    {376, 1265, "Израильский шекель", true, "", "ILS"},
    {356, 1270, "Индийская рупия", true, "", "INR"},
    {360, 1280, "Индонезийская рупия", true, "", "IDR"},
    {400, 1285, "Иорданский динар", true, "", "JOD"},
    {368, 1290, "Иракский динар", true, "", "IQD"},
    {364, 1300, "Иранский риал", true, "", "IRR"},
    {352, 1310, "Исландская крона", false, "", "ISK"},
    {886, 1330, "Йеменский риал", true, "", "YER"},
    {398, 1335, "Казахский тэнге", false, "", "KZT"},
    {124, 1350, "Канадский доллар", false, "", "CAD"},
    {634, 1355, "Катарский риал", true, "", "QAR"},
    {404, 1360, "Кенийский шиллинг", true, "", "KES"},
    {196, 1365, "Кипрский фунт", true, "", "CYP"},
    {417, 1370, "Киргизский сом", true, "", "KGS"},
    {156, 1375, "Китайский юань", true, "", "CNY"},
    {170, 1380, "Колумбийское песо", true, "", "COP"},
    {0, 1383, "Конголезский франк", true, "", "CDF"},
    {188, 1385, "Костариканский колон", true, "", "CRC"},
    {414, 1390, "Кувейтский динар", true, "", "KWD"},
    {192, 1395, "Кубинское песо", true, "", "CUP"},
    {418, 1400, "Лаосский кип", true, "", "LAK"},
    {428, 1405, "Латвийский лат", true, "", "LVL"},
    {694, 1410, "Леоне Сьерра-Леоне", true, "", "SLL"},
    {422, 1420, "Ливанский фунт", true, "", "LBP"},
    {434, 1425, "Ливийский динар", true, "", "LYD"},
    {748, 1430, "Лилангени Свазиленда", true, "", "SZL"},
    {440, 1435, "Литовский лит", true, "", "LTL"},
    {480, 1445, "Маврикийская рупия", true, "", "MUR"},
    {478, 1450, "Мавританская угия", true, "", "MRO"},
    {807, 1460, "Македонский динар", true, "", "MKD"},
    {454, 1465, "Малавийская квача", true, "", "MWK"},
    {450, 1470, "Малагасийский франк", true, "", "MGF"},
    {458, 1475, "Малайзийский ринггит", true, "", "MYR"},
    {470, 1480, "Мальтийская лира", true, "", "MTL"},
    {504, 1485, "Марокканский дирхам", true, "", "MAD"},
    {484, 1495, "Мексиканское песо", true, "", "MXN"},
    {508, 1498, "Мозамбикский метикал", true, "", "MZM"},
    {498, 1500, "Молдавский лей", true, "", "MDL"},
    {496, 1503, "Монгольский тугрик", true, "", "MNT"},
    {280, 1510, "Немецкая марка", false, "", "DEM"},
    {524, 1515, "Непальская рупия", true, "", "NPR"},
    {566, 1520, "Нигерийская найра", true, "", "NGN"},
    {558, 1525, "Никарагуанская золотая кордоба", true, "", "NIO"},
    {554, 1530, "Новозеландский доллар", true, "", "NZD"},
    {578, 1535, "Норвежская крона", false, "", "NOK"},
    {512, 1540, "Оманский риал", true, "", "OMR"},
    {586, 1545, "Пакистанская рупия", true, "", "PKR"},
    {600, 1555, "Парагвайский гуарани", true, "", "PYG"},
    {604, 1560, "Перуанский новый сол", true, "", "PEN"},
    {616, 1565, "Польский злотый", true, "", "PLZ"},
    {116, 1575, "Риел Камбоджи", true, "", "KHR"},
    {682, 1580, "Риял Саудовской Аравии", true, "", "SAR"},
    {642, 1585, "Румынский лей", true, "", "ROL"},
    {960, 1589, "СДР", false, "", "XDR"},
    {690, 1595, "Сейшельская рупия", true, "", "SCR"},
    {891, 1805, "Сербский динар", true, "", "CSD"},
    {702, 1625, "Сингапурский доллар", false, "", "SGD"},
    {760, 1630, "Сирийский фунт", true, "", "SYP"},
    {703, 1635, "Словацкая крона", true, "", "SKK"},
    {705, 1640, "Словенский толар", true, "", "SIT"},
    {706, 1650, "Сомалийский шиллинг", true, "", "SOS"},
    {736, 1660, "Суданский динар", true, "", "SDD"},
    {-1, 1670, "Таджикский сомони", true, "", "TJR"},
    {764, 1675, "Таиландский бат", true, "", "THB"},
    {901, 1680, "Тайваньский новый доллар", true, "", "TWD"},
    {50, 1685, "Так Бангладеш", true, "", "BDT"},
    {834, 1690, "Танзанийский шиллинг", true, "", "TZS"},
    {788, 1695, "Тунисский динар", true, "", "TND"},
    {792, 1700, "Турецкая лира", false, "", "TRL"},
    {795, 1710, "Туркменский манат", true, "", "TMM"},
    {800, 1714, "Угандийский шиллинг", true, "", "UGX"},
    {928, 1717, "Узбекский сум", true, "", "VES"},
    {980, 1720, "Украинская гривна", false, "", "UAH"},
    {858, 1725, "Уругвайское песо", true, "", "UYU"},
    {608, 1743, "Филиппинское песо", true, "", "PHP"},
    {262, 1746, "Франк Джибути", true, "", "DJF"},
    {950, 1748, "Франк КФА", true, "", "XAF"},
    {250, 1750, "Французкий франк", false, "", "FRF"},
    {191, 1755, "Хорватская куна", true, "", "HRK"},
    {203, 1760, "Чешская крона", true, "", "CZK"},
    {152, 1765, "Чилийское песо", true, "", "CLP"},
    {752, 1770, "Шведская крона", false, "", "SEK"},
    {756, 1775, "Швейцарский франк", false, "", "CHF"},
    {144, 1780, "Шри-Ланкийская рупия", true, "", "LKR"},
    {233, 1795, "Эстонская крона", true, "", "EEK"},
    {230, 1800, "Эфиопский быр", true, "", "ETB"},
    {991, 1810, "Южноафриканский рэнд", true, "", "ZAL"},
    {392, 1820, "Японская йена", false, "", "JPY"},
    // Currencies of the service's daily documents of today that the rows above know only in an
    // older form (another code, another service identifier). The older rows stay: the archive
    // and the settings hold their history under their codes.
    {944, 1020, "Азербайджанский манат", true, "A", "AZN"},
    {933, 1090, "Белорусский рубль", false, "B", "BYN"},
    {975, 1100, "Болгарский лев", true, "", "BGN"},
    {986, 1115, "Бразильский реал", true, "", "BRL"},
    {981, 1210, "Грузинский лари", true, "", "GEL"},
    {985, 1565, "Польский злотый", true, "", "PLN"},
    {946, 1585, "Румынский лей", true, "F", "RON"},
    {972, 1670, "Таджикский сомони", true, "", "TJS"},
    {949, 1700, "Турецкая лира", false, "J", "TRY"},
    {934, 1710, "Новый туркменский манат", true, "A", "TMT"},
    {860, 1717, "Узбекский сум", true, "", "UZS"},
    {941, 1805, "Сербский динар", true, "F", "RSD"},
    {710, 1810, "Южноафриканский рэнд", true, "", "ZAR"},
}};

// A row that the service's list adds, with the texts its TValutaInfo points to.
struct ListedRow
{
    TValutaInfo info{};
    QByteArray name;
    QByteArray suffix;
    QByteArray charCode;
};

std::vector<ListedRow>& listedRows()
{
    static std::vector<ListedRow> listed;
    return listed;
}

// The service's form of an identifier: "R0", a number of four digits and at most one letter.
bool isServiceId(const QString& id)
{
    if (id.size() < 6 || id.size() > 7 || !id.startsWith(QLatin1StringView("R0")) || id.at(2) == u'0')
        return false;
    for (qsizetype i = 2; i < 6; ++i) {
        if (id.at(i) < u'0' || id.at(i) > u'9')
            return false;
    }
    return id.size() == 6 || (id.at(6) >= u'A' && id.at(6) <= u'Z');
}

bool isLetterCode(const QString& code)
{
    if (code.size() != 3)
        return false;
    for (const QChar c : code) {
        if (c.unicode() > 0x7f || !c.isLetter())
            return false;
    }
    return true;
}

// The identifier without its letter: the service gives a new form of a currency (a new nominal,
// a redenomination) the number of the old one and a letter.
QString baseId(const QString& serviceId)
{
    return serviceId.left(6);
}

} // namespace

int valutaCount()
{
    return BuiltInValutaCount + int(listedRows().size());
}

void setListedValuta(const QList<ServiceListItem>& items)
{
    // An item is a currency some row already carries when its identifier, with or without its
    // letter, or its ISO numeric code is one of that row's.
    QSet<QString> bases;
    QSet<int> valutaIds;
    for (const CatalogueIndex index : catalogueRange(0, BuiltInValutaCount)) {
        bases.insert(baseId(valutaServiceId(index)));
        valutaIds.insert(valutaInfo(index).ValutaId);
    }
    // Rows stand in the order of the kept list, which only ever appends what it had not seen: a
    // row keeps its index, which the converter's settings hold, from one start to the next.
    std::vector<ListedRow> listed;
    for (const ServiceListItem& item : items) {
        if (BuiltInValutaCount + int(listed.size()) >= MaxValutaCount)
            break;
        const QString name = item.name.trimmed();
        const QString charCode = item.isoCharCode.trimmed().toUpper();
        // The ValutaId names the row's settings ("Visible%d", "Order%d") and keys its archive
        // records, whose index holds it in three characters. The ISO numeric code (1..999) is the
        // one value of that room that stays the currency's own; it is free, as an item bearing a
        // row's code is that row's currency. An item without an ISO code gets no row: negative
        // values are too few to give every identifier its own, and one handed out by position
        // would pass to another currency once the service gives the item its code.
        if (!isServiceId(item.id) || name.isEmpty() || !isLetterCode(charCode) || item.isoNumCode < 1 ||
            item.isoNumCode > 999 || bases.contains(baseId(item.id)) || valutaIds.contains(item.isoNumCode))
            continue;
        bases.insert(baseId(item.id));
        valutaIds.insert(item.isoNumCode);
        ListedRow row;
        row.name = name.toUtf8();
        row.suffix = item.id.mid(6).toLatin1();
        row.charCode = charCode.toLatin1();
        row.info.ValutaId = item.isoNumCode;
        row.info.ServiceCode = item.id.mid(2, 4).toInt();
        // Named monthly, it keeps the monthly rule for the dates before the list names it daily.
        row.info.Monthly = !item.daily;
        listed.push_back(row);
    }
    for (ListedRow& row : listed) {
        row.info.Name = row.name.constData();
        row.info.ServiceSuffix = row.suffix.constData();
        row.info.CharCode = row.charCode.constData();
    }
    listedRows() = std::move(listed);
}

const TValutaInfo& valutaInfo(CatalogueIndex index)
{
    const int row = index.row();
    if (row >= BuiltInValutaCount)
        return listedRows().at(std::size_t(row - BuiltInValutaCount)).info;
    return rows.at(static_cast<std::size_t>(row));
}

QString valutaName(CatalogueIndex index)
{
    return QString::fromUtf8(valutaInfo(index).Name);
}

QString valutaServiceId(CatalogueIndex index)
{
    const TValutaInfo& info = valutaInfo(index);
    return QStringLiteral("R0%1%2").arg(info.ServiceCode).arg(QLatin1StringView(info.ServiceSuffix));
}

std::optional<CatalogueIndex> valutaIndexOfId(int valutaId)
{
    for (const CatalogueIndex index : foreignValutaIndices()) {
        if (valutaInfo(index).ValutaId == valutaId)
            return index;
    }
    return std::nullopt;
}

std::optional<CatalogueIndex> valutaIndexOfCode(const QString& code)
{
    for (const CatalogueIndex index : valutaIndices()) {
        if (code.compare(QLatin1String(valutaInfo(index).CharCode), Qt::CaseInsensitive) == 0)
            return index;
    }
    return std::nullopt;
}
