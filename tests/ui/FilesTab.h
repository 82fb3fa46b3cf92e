// The files tab of the running program's registration card, as a clerk reaches it, and a file to add there.
#pragma once

#include <QString>

namespace docreg {

class DocumentFilesView;
class RegistrationCard;

namespace test {

/// Opens the card of the incoming register's current document by Ctrl+Enter, shown and active, and makes its tab
/// "Файлы" current; null (and a failure) when there is none.
DocumentFilesView* openFilesTab(RegistrationCard*& card);

/// Writes a one-page PDF with a line of text drawn on it (a text layer) at `path`; returns the path.
QString makePdf(const QString& path, const QString& text);

} // namespace test
} // namespace docreg
