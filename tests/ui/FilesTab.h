// The files tab of the running program's registration card, as a clerk reaches it.
#pragma once

namespace docreg {

class DocumentFilesView;
class RegistrationCard;

namespace test {

/// Opens the card of the incoming register's current document by Ctrl+Enter, shown and active, and makes its tab
/// "Файлы" current; null (and a failure) when there is none.
DocumentFilesView* openFilesTab(RegistrationCard*& card);

} // namespace test
} // namespace docreg
