// How the data-aware controls show and read field values: dates in the user's regional short date format,
// Booleans as "True"/"False".
#pragma once

#include "dataset/FieldDef.h"
#include "db/Value.h"
#include "reports/DateFormat.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <string>

namespace docreg {

/// The session's short date format, with its region's digits: every date shown as text (grids, edit boxes, report
/// windows, prints, report files) is written in it. A short format that names months, as the C locale's does,
/// gives the Russian one.
DateFormat shownDateFormat();

/// The short format with a four-digit year, the form a date is edited in.
QString editDateFormat();

/// The text a grid cell shows.
QString displayText(const FieldDef& def, const Value& value);

/// The text an in-place editor starts from: as shown, but dates with a four-digit year so they read back unchanged.
QString editText(const FieldDef& def, const Value& value);

/// A typed date as "yyyy-mm-dd[ hh:mm:ss]": in the user's short format with a four- or two-digit year (00–49 read
/// as 20yy, 50–99 as 19yy), day and month with one digit or two, a time after it optional; or in ISO form
/// (2026-01-26). Empty text gives an empty string (no date); text that is no date, nothing.
std::optional<std::string> typedDate(const QString& text);

/// What a grid says of typed text that is no date: the text, the column by its caption and today's date as an example.
QString notADateMessage(const QString& typed, const QString& caption);

/// Typed text in the form the field's setString takes: a date as typedDate() reads it. Text that is no date
/// passes unchanged, so the field reports it.
std::string storeText(const FieldDef& def, const QString& text);

/// A stored value as a variant (integers as qlonglong, text as QString, NULL as an invalid variant), and back.
QVariant toVariant(const Value& value);
Value fromVariant(const QVariant& value);

inline QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace docreg
