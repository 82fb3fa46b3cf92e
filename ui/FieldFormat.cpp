// Display and edit texts of field values.
#include "ui/FieldFormat.h"

#include "db/DateTime.h"

#include <QDateTime>
#include <QLocale>

namespace docreg {

namespace {

// Turns stored values into text for showing and editing, and typed text back into the form that is
// stored. Both directions start from the locale's short date format: dateFormatVariant() rewrites
// its year, day and month, formatDate() writes with the result and typedDate() tries several such
// variants in turn. Dates are stored as ISO text, with a time part when it is not midnight, so
// what the user sees depends on the locale while the stored form does not.
const char* const kIsoDate = "yyyy-MM-dd";
const char* const kIsoTime = "HH:mm:ss";
// A two-digit year below this reads as 2000 + yy, from it as 1900 + yy: 00–49 are this century, 50–99 the last.
const int kTwoDigitYearPivot = 50;

QString shortDateFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}

/// `format` with its year in `yearDigits` digits and, when `oneDigitDayAndMonth`, day and month in as few
/// digits as typed ("5.3.2026" as well as "05.03.2026"); month names and quoted text are left alone.
QString dateFormatVariant(const QString& format, int yearDigits, bool oneDigitDayAndMonth) {
    // Works on runs of one repeated letter: "dd.MM.yy" with four year digits and one-digit day and
    // month becomes "d.M.yyyy".
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        QChar letter = format[i];
        qsizetype end = i + 1;
        if (letter == QLatin1Char('\'')) {
            // A quoted part is copied with its quotes, so a d, M or y inside it is not taken for a
            // field; an unclosed quote runs to the end.
            qsizetype close = format.indexOf(letter, end);
            end = close < 0 ? format.size() : close + 1;
            out += format.mid(i, end - i);
            i = end;
            continue;
        }
        while (end < format.size() && format[end] == letter)
            ++end;
        qsizetype run = end - i;
        // A year run of any length takes the wanted width, while day and month shrink from exactly
        // two letters, which leaves MMM and MMMM as month names.
        if (letter == QLatin1Char('y'))
            run = yearDigits;
        else if (oneDigitDayAndMonth && run == 2 && (letter == QLatin1Char('d') || letter == QLatin1Char('M')))
            run = 1;
        out += QString(run, letter);
        i = end;
    }
    return out;
}

QString timeFormat() {
    // The long format without its time-zone name: stored times carry no zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // Removing the zone letter can leave a space at the end: "HH:mm:ss t" becomes "HH:mm:ss".
    return format.trimmed();
}

DateFormat dateFormatOf(const QString& pattern) {
    // The zero digit comes as a string because some scripts' digits take two UTF-16 units;
    // toUcs4() makes one code point of them.
    const QList<uint> zero = QLocale().zeroDigit().toUcs4();
    return DateFormat::ofPattern(pattern.toStdString(), zero.isEmpty() ? U'0' : static_cast<char32_t>(zero.front()))
        .value_or(DateFormat::russian());
}

QString formatDate(const Value& value, const QString& dateFormat) {
    if (!value.isText())
        return {};
    auto date = DateTime::parse(value.asText());
    // Stored text that does not parse as a date is shown as it stands, so the user can see and
    // correct it.
    if (!date)
        return toQString(value.asText());
    QString text = toQString(dateFormatOf(dateFormat).text(*date));
    if (date->hasTime())
        text += QLatin1Char(' ') + QLocale().toString(QTime(date->hour, date->minute, date->second), timeFormat());
    return text;
}

QString plainText(const FieldDef& def, const Value& value) {
    // Tested before NULL, so a Boolean without a value reads "False" and not as empty text.
    if (def.kind == FieldKind::Boolean)
        return (value.isInteger() && value.asInteger() != 0) ? QStringLiteral("True") : QStringLiteral("False");
    if (value.isNull())
        return {};
    if (value.isInteger())
        return QString::number(value.asInteger());
    return toQString(value.asText());
}

} // namespace

DateFormat shownDateFormat() {
    return dateFormatOf(shortDateFormat());
}

QString editDateFormat() {
    // With two digits a date in 1926 would be shown as 26 and read back as 2026.
    return dateFormatVariant(shortDateFormat(), 4, false);
}

QString displayText(const FieldDef& def, const Value& value) {
    if (def.kind == FieldKind::DateTime)
        return formatDate(value, shortDateFormat());
    return plainText(def, value);
}

QString editText(const FieldDef& def, const Value& value) {
    if (def.kind == FieldKind::DateTime)
        return formatDate(value, editDateFormat());
    return plainText(def, value);
}

std::optional<std::string> typedDate(const QString& text) {
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::string();
    struct Form {
        QString date;
        bool twoDigitYear;
    };
    const QString user = shortDateFormat();
    // The forms are tried in this order and the first that fits wins.
    const Form forms[] = {{dateFormatVariant(user, 4, true), false},
                          {dateFormatVariant(user, 2, true), true},
                          {QLatin1String(kIsoDate), false}};
    const QString withTime = QLatin1Char(' ') + timeFormat();
    for (const Form& form : forms) {
        // The whole text must fit the format, so a date without a time fails here and is read
        // below as midnight of that day.
        QDateTime moment = QLocale().toDateTime(typed, form.date + withTime);
        if (!moment.isValid())
            moment = QDateTime(QLocale().toDate(typed, form.date), QTime(0, 0));
        if (!moment.isValid())
            continue;
        // Qt reads two year digits as 19yy: 26 arrives as 1926, lies below 1950 and becomes 2026,
        // while 50 stays 1950.
        if (form.twoDigitYear && moment.date().year() < 1900 + kTwoDigitYearPivot)
            moment = moment.addYears(100);
        QString iso = moment.date().toString(QLatin1String(kIsoDate));
        // Midnight is stored as a date alone, even when the user typed 00:00:00.
        if (moment.time() != QTime(0, 0))
            iso += QLatin1Char(' ') + moment.time().toString(QLatin1String(kIsoTime));
        return iso.toStdString();
    }
    return std::nullopt;
}

QString notADateMessage(const QString& typed, const QString& caption) {
    // The three texts are put in by one arg() call, so a "%2" within the typed text stays as
    // typed.
    return QStringLiteral("«%1» — не дата. Исправьте значение в столбце «%2»: дата вводится как %3.")
        .arg(typed.trimmed(), caption, toQString(shownDateFormat().text(DateTime::today())));
}

std::string storeText(const FieldDef& def, const QString& text) {
    if (def.kind != FieldKind::DateTime)
        return text.toStdString();
    // Emptied text stores an empty string, not the fallback, because typedDate() does return a
    // value for it.
    return typedDate(text).value_or(text.trimmed().toStdString());
}

QVariant toVariant(const Value& value) {
    if (value.isInteger())
        return QVariant::fromValue<qlonglong>(value.asInteger());
    if (value.isText())
        return toQString(value.asText());
    return {};
}

Value fromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return Value::text(value.toString().toStdString());
    // Whatever is not a string is stored as an integer, so a variant holding true becomes 1.
    return Value::integer(value.toLongLong());
}

} // namespace docreg
