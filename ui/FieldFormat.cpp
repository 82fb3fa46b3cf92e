// Display and edit texts of field values.
#include "ui/FieldFormat.h"

#include "db/DateTime.h"

#include <QDateTime>
#include <QLocale>

namespace docreg {

namespace {

const char* const kIsoDate = "yyyy-MM-dd";
const char* const kIsoTime = "HH:mm:ss";
// A two-digit year typed in a short-year format reads as 1900 + yy; below this it is taken as 2000 + yy.
const int kTwoDigitYearPivot = 1950;

QString shortDateFormat() {
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString fullYearDateFormat() {
    QString format = shortDateFormat();
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString timeFormat() {
    // The long format without its time-zone name: stored times carry no zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QDateTime toQDateTime(const DateTime& date) {
    return QDateTime(QDate(date.year, date.month, date.day), QTime(date.hour, date.minute, date.second));
}

QString formatDate(const Value& value, const QString& dateFormat) {
    if (!value.isText())
        return {};
    auto date = DateTime::parse(value.asText());
    if (!date)
        return toQString(value.asText());
    QDateTime moment = toQDateTime(*date);
    QString text = QLocale().toString(moment.date(), dateFormat);
    if (date->hasTime())
        text += QLatin1Char(' ') + QLocale().toString(moment.time(), timeFormat());
    return text;
}

QString plainText(const FieldDef& def, const Value& value) {
    if (def.kind == FieldKind::Boolean)
        return (value.isInteger() && value.asInteger() != 0) ? QStringLiteral("True") : QStringLiteral("False");
    if (value.isNull())
        return {};
    if (value.isInteger())
        return QString::number(value.asInteger());
    return toQString(value.asText());
}

} // namespace

QString displayText(const FieldDef& def, const Value& value) {
    if (def.kind == FieldKind::DateTime)
        return formatDate(value, shortDateFormat());
    return plainText(def, value);
}

QString editText(const FieldDef& def, const Value& value) {
    if (def.kind == FieldKind::DateTime)
        return formatDate(value, fullYearDateFormat());
    return plainText(def, value);
}

std::string storeText(const FieldDef& def, const QString& text) {
    if (def.kind != FieldKind::DateTime)
        return text.toStdString();
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    const QString withTime = QLatin1Char(' ') + timeFormat();
    for (const QString& format : {shortDateFormat(), fullYearDateFormat()}) {
        QDateTime moment = QLocale().toDateTime(typed, format + withTime);
        if (!moment.isValid())
            moment = QDateTime(QLocale().toDate(typed, format), QTime(0, 0));
        if (!moment.isValid())
            continue;
        if (!format.contains(QLatin1String("yyyy")) && moment.date().year() < kTwoDigitYearPivot)
            moment = moment.addYears(100);
        QString iso = moment.date().toString(QLatin1String(kIsoDate));
        if (moment.time() != QTime(0, 0))
            iso += QLatin1Char(' ') + moment.time().toString(QLatin1String(kIsoTime));
        return iso.toStdString();
    }
    return typed.toStdString();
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
    return Value::integer(value.toLongLong());
}

} // namespace docreg
