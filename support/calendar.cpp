/*
 * Gives day and month names by language code, recognises such a name in a word of unknown
 * language, turns dates into numbers and converts between Arabic and Roman numerals. The names sit
 * in constant tables: a look-up by code scans them directly, while recognition goes through a hash
 * index built from them in a fixed language order. The functions for the current date read the
 * local clock and hand its parts to the date arithmetic. Both numeral directions share one table
 * of letters. The index is the only state built at run time; it is filled on first use and only
 * read afterwards.
 */
#include "support/calendar.h"

#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core.h"
#include "support/strings.h"

namespace {

// The names stand alone (nominative), in each language's usual case; Zulu
// keeps its noun prefixes.
const qvsupport::DayMonthNames kNames[] = {
    {u"AF",
     {u"Maandag", u"Dinsdag", u"Woensdag", u"Donderdag", u"Vrydag", u"Saterdag", u"Sondag"},
     {u"Januarie", u"Februarie", u"Maart", u"April", u"Mei", u"Junie", u"Julie", u"Augustus", u"September", u"Oktober", u"November", u"Desember"}},
    {u"SQ",
     {u"e hënë", u"e martë", u"e mërkurë", u"e enjte", u"e premte", u"e shtunë", u"e diel"},
     {u"janar", u"shkurt", u"mars", u"prill", u"maj", u"qershor", u"korrik", u"gusht", u"shtator", u"tetor", u"nëntor", u"dhjetor"}},
    {u"AR",
     {u"الاثنين", u"الثلاثاء", u"الأربعاء", u"الخميس", u"الجمعة", u"السبت", u"الأحد"},
     {u"يناير", u"فبراير", u"مارس", u"أبريل", u"مايو", u"يونيو", u"يوليو", u"أغسطس", u"سبتمبر", u"أكتوبر", u"نوفمبر", u"ديسمبر"}},
    {u"BE",
     {u"панядзелак", u"аўторак", u"серада", u"чацвер", u"пятніца", u"субота", u"нядзеля"},
     {u"студзень", u"люты", u"сакавік", u"красавік", u"май", u"чэрвень", u"ліпень", u"жнівень", u"верасень", u"кастрычнік", u"лістапад", u"снежань"}},
    {u"CA",
     {u"dilluns", u"dimarts", u"dimecres", u"dijous", u"divendres", u"dissabte", u"diumenge"},
     {u"gener", u"febrer", u"març", u"abril", u"maig", u"juny", u"juliol", u"agost", u"setembre", u"octubre", u"novembre", u"desembre"}},
    {u"ZH",
     {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期日"},
     {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月", u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"}},
    {u"HR",
     {u"ponedjeljak", u"utorak", u"srijeda", u"četvrtak", u"petak", u"subota", u"nedjelja"},
     {u"siječanj", u"veljača", u"ožujak", u"travanj", u"svibanj", u"lipanj", u"srpanj", u"kolovoz", u"rujan", u"listopad", u"studeni", u"prosinac"}},
    {u"CS",
     {u"pondělí", u"úterý", u"středa", u"čtvrtek", u"pátek", u"sobota", u"neděle"},
     {u"leden", u"únor", u"březen", u"duben", u"květen", u"červen", u"červenec", u"srpen", u"září", u"říjen", u"listopad", u"prosinec"}},
    {u"DA",
     {u"mandag", u"tirsdag", u"onsdag", u"torsdag", u"fredag", u"lørdag", u"søndag"},
     {u"januar", u"februar", u"marts", u"april", u"maj", u"juni", u"juli", u"august", u"september", u"oktober", u"november", u"december"}},
    {u"NL",
     {u"maandag", u"dinsdag", u"woensdag", u"donderdag", u"vrijdag", u"zaterdag", u"zondag"},
     {u"januari", u"februari", u"maart", u"april", u"mei", u"juni", u"juli", u"augustus", u"september", u"oktober", u"november", u"december"}},
    {u"EN",
     {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
     {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October", u"November", u"December"}},
    {u"FI",
     {u"maanantai", u"tiistai", u"keskiviikko", u"torstai", u"perjantai", u"lauantai", u"sunnuntai"},
     {u"tammikuu", u"helmikuu", u"maaliskuu", u"huhtikuu", u"toukokuu", u"kesäkuu", u"heinäkuu", u"elokuu", u"syyskuu", u"lokakuu", u"marraskuu", u"joulukuu"}},
    {u"FR",
     {u"lundi", u"mardi", u"mercredi", u"jeudi", u"vendredi", u"samedi", u"dimanche"},
     {u"janvier", u"février", u"mars", u"avril", u"mai", u"juin", u"juillet", u"août", u"septembre", u"octobre", u"novembre", u"décembre"}},
    {u"DE",
     {u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag", u"Sonntag"},
     {u"Januar", u"Februar", u"März", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober", u"November", u"Dezember"}},
    {u"EL",
     {u"Δευτέρα", u"Τρίτη", u"Τετάρτη", u"Πέμπτη", u"Παρασκευή", u"Σάββατο", u"Κυριακή"},
     {u"Ιανουάριος", u"Φεβρουάριος", u"Μάρτιος", u"Απρίλιος", u"Μάιος", u"Ιούνιος", u"Ιούλιος", u"Αύγουστος", u"Σεπτέμβριος", u"Οκτώβριος", u"Νοέμβριος", u"Δεκέμβριος"}},
    {u"HE",
     {u"יום שני", u"יום שלישי", u"יום רביעי", u"יום חמישי", u"יום שישי", u"יום שבת", u"יום ראשון"},
     {u"ינואר", u"פברואר", u"מרץ", u"אפריל", u"מאי", u"יוני", u"יולי", u"אוגוסט", u"ספטמבר", u"אוקטובר", u"נובמבר", u"דצמבר"}},
    {u"HU",
     {u"hétfő", u"kedd", u"szerda", u"csütörtök", u"péntek", u"szombat", u"vasárnap"},
     {u"január", u"február", u"március", u"április", u"május", u"június", u"július", u"augusztus", u"szeptember", u"október", u"november", u"december"}},
    {u"IS",
     {u"mánudagur", u"þriðjudagur", u"miðvikudagur", u"fimmtudagur", u"föstudagur", u"laugardagur", u"sunnudagur"},
     {u"janúar", u"febrúar", u"mars", u"apríl", u"maí", u"júní", u"júlí", u"ágúst", u"september", u"október", u"nóvember", u"desember"}},
    {u"ID",
     {u"Senin", u"Selasa", u"Rabu", u"Kamis", u"Jumat", u"Sabtu", u"Minggu"},
     {u"Januari", u"Februari", u"Maret", u"April", u"Mei", u"Juni", u"Juli", u"Agustus", u"September", u"Oktober", u"November", u"Desember"}},
    {u"IT",
     {u"lunedì", u"martedì", u"mercoledì", u"giovedì", u"venerdì", u"sabato", u"domenica"},
     {u"gennaio", u"febbraio", u"marzo", u"aprile", u"maggio", u"giugno", u"luglio", u"agosto", u"settembre", u"ottobre", u"novembre", u"dicembre"}},
    {u"JA",
     {u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日", u"日曜日"},
     {u"1月", u"2月", u"3月", u"4月", u"5月", u"6月", u"7月", u"8月", u"9月", u"10月", u"11月", u"12月"}},
    {u"KO",
     {u"월요일", u"화요일", u"수요일", u"목요일", u"금요일", u"토요일", u"일요일"},
     {u"1월", u"2월", u"3월", u"4월", u"5월", u"6월", u"7월", u"8월", u"9월", u"10월", u"11월", u"12월"}},
    {u"LV",
     {u"pirmdiena", u"otrdiena", u"trešdiena", u"ceturtdiena", u"piektdiena", u"sestdiena", u"svētdiena"},
     {u"janvāris", u"februāris", u"marts", u"aprīlis", u"maijs", u"jūnijs", u"jūlijs", u"augusts", u"septembris", u"oktobris", u"novembris", u"decembris"}},
    {u"LT",
     {u"pirmadienis", u"antradienis", u"trečiadienis", u"ketvirtadienis", u"penktadienis", u"šeštadienis", u"sekmadienis"},
     {u"sausis", u"vasaris", u"kovas", u"balandis", u"gegužė", u"birželis", u"liepa", u"rugpjūtis", u"rugsėjis", u"spalis", u"lapkritis", u"gruodis"}},
    {u"NO",
     {u"mandag", u"tirsdag", u"onsdag", u"torsdag", u"fredag", u"lørdag", u"søndag"},
     {u"januar", u"februar", u"mars", u"april", u"mai", u"juni", u"juli", u"august", u"september", u"oktober", u"november", u"desember"}},
    {u"PL",
     {u"poniedziałek", u"wtorek", u"środa", u"czwartek", u"piątek", u"sobota", u"niedziela"},
     {u"styczeń", u"luty", u"marzec", u"kwiecień", u"maj", u"czerwiec", u"lipiec", u"sierpień", u"wrzesień", u"październik", u"listopad", u"grudzień"}},
    {u"PT",
     {u"segunda-feira", u"terça-feira", u"quarta-feira", u"quinta-feira", u"sexta-feira", u"sábado", u"domingo"},
     {u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho", u"julho", u"agosto", u"setembro", u"outubro", u"novembro", u"dezembro"}},
    {u"RO",
     {u"luni", u"marți", u"miercuri", u"joi", u"vineri", u"sâmbătă", u"duminică"},
     {u"ianuarie", u"februarie", u"martie", u"aprilie", u"mai", u"iunie", u"iulie", u"august", u"septembrie", u"octombrie", u"noiembrie", u"decembrie"}},
    {u"RU",
     {u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота", u"воскресенье"},
     {u"январь", u"февраль", u"март", u"апрель", u"май", u"июнь", u"июль", u"август", u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"}},
    {u"SR",
     {u"понедељак", u"уторак", u"среда", u"четвртак", u"петак", u"субота", u"недеља"},
     {u"јануар", u"фебруар", u"март", u"април", u"мај", u"јун", u"јул", u"август", u"септембар", u"октобар", u"новембар", u"децембар"}},
    {u"SK",
     {u"pondelok", u"utorok", u"streda", u"štvrtok", u"piatok", u"sobota", u"nedeľa"},
     {u"január", u"február", u"marec", u"apríl", u"máj", u"jún", u"júl", u"august", u"september", u"október", u"november", u"december"}},
    {u"SL",
     {u"ponedeljek", u"torek", u"sreda", u"četrtek", u"petek", u"sobota", u"nedelja"},
     {u"januar", u"februar", u"marec", u"april", u"maj", u"junij", u"julij", u"avgust", u"september", u"oktober", u"november", u"december"}},
    {u"ES",
     {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"},
     {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio", u"julio", u"agosto", u"septiembre", u"octubre", u"noviembre", u"diciembre"}},
    {u"SW",
     {u"Jumatatu", u"Jumanne", u"Jumatano", u"Alhamisi", u"Ijumaa", u"Jumamosi", u"Jumapili"},
     {u"Januari", u"Februari", u"Machi", u"Aprili", u"Mei", u"Juni", u"Julai", u"Agosti", u"Septemba", u"Oktoba", u"Novemba", u"Desemba"}},
    {u"SV",
     {u"måndag", u"tisdag", u"onsdag", u"torsdag", u"fredag", u"lördag", u"söndag"},
     {u"januari", u"februari", u"mars", u"april", u"maj", u"juni", u"juli", u"augusti", u"september", u"oktober", u"november", u"december"}},
    {u"TH",
     {u"วันจันทร์", u"วันอังคาร", u"วันพุธ", u"วันพฤหัสบดี", u"วันศุกร์", u"วันเสาร์", u"วันอาทิตย์"},
     {u"มกราคม", u"กุมภาพันธ์", u"มีนาคม", u"เมษายน", u"พฤษภาคม", u"มิถุนายน", u"กรกฎาคม", u"สิงหาคม", u"กันยายน", u"ตุลาคม", u"พฤศจิกายน", u"ธันวาคม"}},
    {u"TR",
     {u"Pazartesi", u"Salı", u"Çarşamba", u"Perşembe", u"Cuma", u"Cumartesi", u"Pazar"},
     {u"Ocak", u"Şubat", u"Mart", u"Nisan", u"Mayıs", u"Haziran", u"Temmuz", u"Ağustos", u"Eylül", u"Ekim", u"Kasım", u"Aralık"}},
    {u"UK",
     {u"понеділок", u"вівторок", u"середа", u"четвер", u"пʼятниця", u"субота", u"неділя"},
     {u"січень", u"лютий", u"березень", u"квітень", u"травень", u"червень", u"липень", u"серпень", u"вересень", u"жовтень", u"листопад", u"грудень"}},
    {u"ZU",
     {u"uMsombuluko", u"uLwesibili", u"uLwesithathu", u"uLwesine", u"uLwesihlanu", u"uMgqibelo", u"iSonto"},
     {u"uJanuwari", u"uFebruwari", u"uMashi", u"u-Ephreli", u"uMeyi", u"uJuni", u"uJulayi", u"u-Agasti", u"uSepthemba", u"u-Okthoba", u"uNovemba", u"uDisemba"}},
};

// The order settles which number a name gets when languages disagree: listopad is October in HR
// but November in CS and PL, and since HR comes first the answer is 10. Moving a code can
// therefore change answers. BG and HI have no row in kNames, so Index passes over them.
const LPCWSTR kSearchOrder[] = {u"EN", u"FR", u"DE", u"IT", u"JA", u"KO", u"NL", u"RU", u"AF", u"SQ", u"AR",
                                u"BE", u"BG", u"CA", u"ZH", u"HR", u"CS", u"DA", u"FI", u"EL", u"HE", u"HI",
                                u"HU", u"IS", u"ID", u"LV", u"LT", u"NO", u"PL", u"PT", u"RO", u"SR", u"SK",
                                u"SL", u"ES", u"SW", u"SV", u"TH", u"TR", u"UK", u"ZU"};

// Scans kNames by code and answers a pointer into that static table, so callers must not free it.
// A null or unknown code gives null, which lets the exported functions check the code and the
// language in one test.
const qvsupport::DayMonthNames* FindLanguage(LPCWSTR code)
{
    if (!code) return nullptr;
    for (const qvsupport::DayMonthNames& language : kNames) {
        if (StrEqualI(language.code, code)) return &language;
    }
    return nullptr;
}

// Folds unit by unit with the same FoldAZ that IsDayOrMonthName applies to its input; the two must
// stay alike or stored names would no longer match. The word must not be null.
std::u16string FoldedWord(LPCWSTR word)
{
    std::u16string folded;
    for (; *word != 0; ++word) folded += qvsupport::FoldAZ(*word);
    return folded;
}

// Every name, folded, with the answer of its first occurrence in the search
// order: one look-up instead of a scan of 39 x 19 names. The keys view the
// folded names, which stay in place once the index is built.
struct NameIndex {
    // A deque leaves its elements in place when it grows at the end. In a vector, growth would
    // move the strings, and views of short ones held inside the string object would dangle.
    // Copying a NameIndex would likewise leave the copy's keys viewing the original's strings.
    std::deque<std::u16string> folded;
    std::unordered_map<std::u16string_view, INT> answers;

    void Add(LPCWSTR name, INT number)
    {
        // The string has to be stored first, because the key must view the stored copy and not the
        // temporary.
        folded.push_back(FoldedWord(name));
        // emplace leaves an existing key alone, so the first language to bring a name decides its
        // number.
        answers.emplace(folded.back(), number);
    }
};

const NameIndex& Index()
{
    // A function-local static is built on the first call, and the language guarantees that
    // concurrent first calls build it just once. Returning the local hands over the containers
    // without relocating the strings, so the views stay valid.
    static const NameIndex index = [] {
        NameIndex built;
        for (LPCWSTR code : kSearchOrder) {
            const qvsupport::DayMonthNames* language = FindLanguage(code);
            if (!language) continue;
            // Days and months share one map and both count from 1, so an answer does not tell
            // which kind was found: French mardi and février both give 2.
            for (INT d = 0; d < 7; ++d) built.Add(language->days[d], d + 1);
            for (INT m = 0; m < 12; ++m) built.Add(language->months[m], m + 1);
        }
        return built;
    }();
    return index;
}

struct RomanLetter {
    WCHAR letter;
    INT value;
};
// M D C L X V I; the units M, C, X, I sit at the even places.
const RomanLetter kRoman[7] = {{u'M', 1000}, {u'D', 500}, {u'C', 100}, {u'L', 50},
                               {u'X', 10},   {u'V', 5},   {u'I', 1}};

// Answers 0 for a character that is no Roman letter, which RomanToArabic takes as a reason to
// refuse the text. The letters in kRoman are capitals, so the comparison needs FoldAZ to fold
// towards capitals.
INT RomanValue(WCHAR c)
{
    for (const RomanLetter& r : kRoman) {
        if (qvsupport::FoldAZ(c) == r.letter) return r.value;
    }
    return 0;
}

} // namespace

// The array is static and stays owned here; count must not be null.
const qvsupport::DayMonthNames* qvsupport::NameTable(int* count)
{
    *count = static_cast<int>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

// Lists 41 codes against 39 rows in NameTable, so a caller that pairs the two must expect codes
// without a row.
const LPCWSTR* qvsupport::NameSearchOrder(int* count)
{
    *count = static_cast<int>(sizeof kSearchOrder / sizeof kSearchOrder[0]);
    return kSearchOrder;
}

// Day 1 is Monday and day 7 Sunday. The copy is given a limit of 32 units, so the caller's buffer
// should have that size. On a 0 answer the buffer is left untouched.
QV_EXTERN_C INT GetDayName(LPCWSTR code, INT day, LPWSTR out)
{
    const qvsupport::DayMonthNames* language = FindLanguage(code);
    if (!language || !out || day < 1 || day > 7) return 0;
    StrCopy(out, 32, language->days[day - 1]);
    return 1;
}

// Works like GetDayName, with month 1 as January; the range test must come before the table is
// indexed.
QV_EXTERN_C INT GetMonthName(LPCWSTR code, INT month, LPWSTR out)
{
    const qvsupport::DayMonthNames* language = FindLanguage(code);
    if (!language || !out || month < 1 || month > 12) return 0;
    StrCopy(out, 32, language->months[month - 1]);
    return 1;
}

// Has three kinds of answer: 0 for a word that is null or of unsuitable length, -1 for one of
// suitable length that is not in the index, and otherwise the number of the day or month.
QV_EXTERN_C INT IsDayOrMonthName(LPCWSTR word)
{
    if (!word) return 0;
    WCHAR folded[15];
    INT length = 0;
    for (; word[length] != 0; ++length) {
        // Stops before the 15-unit buffer can overflow. The Lithuanian ketvirtadienis, with 14
        // units, just fits; a longer name added to the table would never be found unless this
        // limit and the buffer grew.
        if (length == 14) return 0;
        folded[length] = qvsupport::FoldAZ(word[length]);
    }
    // The shortest names, such as 1月, have two units, so a single unit is turned away without a
    // look-up.
    if (length < 2) return 0;
    const auto& answers = Index().answers;
    // The view carries its own length, so the folded buffer needs no terminator, and no string is
    // allocated for the search.
    const auto found = answers.find(std::u16string_view(folded, static_cast<size_t>(length)));
    return found == answers.end() ? -1 : found->second;
}

// Press, Teukolsky, Vetterling and Flannery, Numerical Recipes in C, 2nd ed.,
// section 1.1 (julday): Gregorian dates from 15 October 1582 on, Julian
// dates before.
LONG qvsupport::JulianDay(INT month, INT day, INT year)
{
    // Day + 31 * (month + 12 * year) grows with the date, as days stay within 31 and months within
    // 12. The start is 588829; 14 October 1582 gives 588828 and still counts as Julian.
    constexpr long kGregorianStart = 15 + 31L * (10 + 12L * 1582);
    // There is no year 0 between 1 BC and AD 1: year -1 becomes 0, so that the years run on
    // without a gap.
    long jy = year < 0 ? year + 1 : year;
    long jm;
    if (month > 2) {
        jm = month + 1;
    } else {
        // January and February count as months 14 and 15 of the year before. The counted year thus
        // begins in March and a leap day falls at its end, where it shifts no later month.
        --jy;
        jm = month + 13;
    }
    // floor rounds down for negative years too, where a plain cast would round towards zero. The
    // 0.0001 in 30.6001 keeps products that should be whole, such as 30.6 * 10 = 306, from landing
    // just below.
    long julian = static_cast<long>(std::floor(365.25 * jy) + std::floor(30.6001 * jm)) + day + 1720995;
    if (day + 31L * (month + 12L * year) >= kGregorianStart) {
        const long a = static_cast<long>(std::floor(jy / 100.0));
        // Takes out the century leap days that the Gregorian calendar drops and puts back every
        // fourth. For 1 January 2000, jy is 1999 and jm 14: 730134 + 428 + 1 + 1720995 = 2451558,
        // then a = 19 gives 2 - 19 + 4 = -13, so 2451545.
        julian += 2 - a + static_cast<long>(std::floor(a / 4.0));
    }
    return static_cast<LONG>(julian);
}

// Packs a date into one number that sorts by date for years brought to the same short form. Years
// above 1900 lose 1900, and 0 to 79 are read as 2000 to 2079, so 2024 and 24 both become 124;
// other years stay as given.
LONG qvsupport::PackedDate(INT month, INT day, INT year)
{
    INT shortYear = year;
    if (year > 1900) {
        shortYear = year - 1900;
    } else if (year >= 0 && year < 80) {
        shortYear = year + 100;
    }
    // Month and day reach at most 12 * 32 + 31 = 415, so a year step of 416 keeps the fields from
    // overlapping. 15 March 2024 gives 15 + 96 + 51584 = 51695.
    return day + 32 * month + 416 * shortYear;
}

// Uses local time, so the number changes at local midnight, not at midnight UTC.
QV_EXTERN_C LONG Today(void)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return qvsupport::JulianDay(now.wMonth, now.wDay, now.wYear);
}

// The same local date as Today, but in the packed form; the two numbers cannot be compared with
// each other.
QV_EXTERN_C LONG M2Today(void)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return qvsupport::PackedDate(now.wMonth, now.wDay, now.wYear);
}

// Goes through the decimal digits by their unit letters M, C, X and I. Form 0 is the classic
// notation; forms 1 to 4 allow ever shorter subtractive pairs: 499 is CDXCIX in form 0, LDVLIV in
// form 1 and ID in form 4. The longest result, MMMDCCCLXXXVIII for 3888, needs 16 units with its
// terminator. Value 0 gives an empty string and still answers 1.
QV_EXTERN_C INT ArabicToRoman(INT value, INT form, LPWSTR out)
{
    if (!out) return 0;
    // Set before the range test, so a refused value leaves an empty string instead of old text.
    out[0] = 0;
    // The limit of 3999 also protects the table: the thousands digit is at most 3, so the steps
    // back to unit - 1 and unit - 2 below never run for M and cannot go before the first entry.
    if (value < 0 || value > 3999 || form < 0 || form > 4) return 0;
    INT rest = value;
    INT at = 0;
    for (INT unit = 0; unit < 7; unit += 2) {
        const INT u = kRoman[unit].value;
        const INT digit = rest / u;
        if (digit == 4 || digit == 9) {
            const INT larger = digit == 4 ? unit - 1 : unit - 2;
            // Higher forms let a smaller letter stand before the larger one
            // when the rest still reaches their difference.
            INT subtrahend = unit;
            // Each step moves the smaller letter one place down, at most form times. For 499 in
            // form 1, 499 reaches 500 - 50, so L replaces C and LD leaves 49. The test against 6
            // keeps the next entry inside the table.
            for (INT step = 0; step < form && subtrahend < 6; ++step) {
                if (rest < kRoman[larger].value - kRoman[subtrahend + 1].value) break;
                ++subtrahend;
            }
            out[at++] = kRoman[subtrahend].letter;
            out[at++] = kRoman[larger].letter;
            rest -= kRoman[larger].value - kRoman[subtrahend].value;
        } else {
            rest %= u;
            // Digits 5 to 8 start with the five-letter one place before the unit, then add the
            // remainder in units: 8 gives V and three times I.
            if (digit > 4) out[at++] = kRoman[unit - 1].letter;
            for (INT i = 0; i < digit % 5; ++i) out[at++] = kRoman[unit].letter;
        }
    }
    out[at] = 0;
    return 1;
}

// Reads from left to right and keeps in bound the largest value that the rest may still add. It
// accepts the shortened forms of ArabicToRoman as well, so LDVLIV and ID both give 499. An empty
// text gives 0, and out is written only when the whole text was accepted.
QV_EXTERN_C INT RomanToArabic(LPCWSTR text, INT* out)
{
    if (!text || !out) return 0;
    INT bound = 3999;
    INT value = 0;
    for (INT i = 0; text[i] != 0;) {
        const INT c = RomanValue(text[i]);
        if (c == 0) return 0;
        // A zero here means either the end of the text or a bad letter; the next line tells them
        // apart, so a last letter is simply added.
        const INT d = text[i + 1] != 0 ? RomanValue(text[i + 1]) : 0;
        if (text[i + 1] != 0 && d == 0) return 0;
        if (c < d) {
            // A subtractive pair; VX, LC and DM are not numerals.
            if (d == 2 * c || d - c > bound) return 0;
            value += d - c;
            // After a pair, whatever follows must stay below the smaller letter: XC leaves 9, so
            // XCIX is read as 99 while XCX is refused.
            bound = c - 1;
            i += 2;
        } else {
            value += c;
            const bool fiveLetter = c == 5 || c == 50 || c == 500;
            bound %= fiveLetter ? 2 * c : 5 * c;
            if (bound < c) return 0;
            bound -= c;
            ++i;
        }
    }
    *out = value;
    return 1;
}
