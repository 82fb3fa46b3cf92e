// Parsing and answering docreg's command line.
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace docreg {

namespace {

// The converted bytes are a temporary that lives until the end of the statement, so the pointer
// stays valid while fputs reads it.
void print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int answerCommandLine(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("docreg keeps an office's registers of incoming and outgoing documents.\n"
                       "Run without arguments, it opens its window on the database that options.ini in the "
                       "working folder names (docs.mdb there when there is none)."));
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    // parse() reports failure through its result, where process() would print and exit by itself;
    // the stream and the return code are therefore chosen below.
    bool parsed = parser.parse(application.arguments());
    QStringList unexpected = parser.positionalArguments();
    if (parsed && unexpected.isEmpty()) {
        // --help-all, which the parser adds, says no more: with arguments docreg starts no window to take Qt's own.
        if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
            print(stdout, parser.helpText());
            return 0;
        }
        // Help is tested first, so -h -v prints only the help.
        if (parser.isSet(version)) {
            print(stdout, QStringLiteral("docreg " DOCREG_VERSION "\n"));
            return 0;
        }
        unexpected = application.arguments().mid(1); // only "--"
    }
    // Only the first unexpected argument is named: "docreg a b" complains of 'a'. value(0) gives
    // an empty string on an empty list instead of reading past its end.
    QString error = parsed ? QStringLiteral("Unexpected argument '%1'.").arg(unexpected.value(0)) : parser.errorText();
    print(stderr, QStringLiteral("docreg: ") + error + QLatin1Char('\n') + parser.helpText());
    return 1;
}

} // namespace docreg
